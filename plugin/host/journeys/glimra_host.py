"""The plug-in host as a person uses it: the demo script (the plug-in's two
usage examples on our example icon and region, a date, a drawn box) runs
in the host's window, a command typed into the window answers, the tray
icon brings the hidden window back; a bad script is refused whole before
any line runs, naming the file and the line; a plug-in that cannot be
loaded (not a library, an empty path, a folder, a FIFO, a copy cut short)
is refused in a box that says why, and the host ends with status 2."""
import os
import re
import struct
import subprocess

import pyatspi

import journey
from journey import JourneyFailure, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "..", "scripts", "make-glimra-examples.py")

DEMO = """\
; What the plug-in is
PluginRun ("Window","GetShortInfo")
when$ = 'Started %y-%mo-%d %h:%m:%s'
PluginSet ("Window","when$")
PluginRun ("Window","DateFormat")
get-file
draw 100 30 190 44 {box}
; Window Shaper Example
region$ = '<Embedded>/Triangle.rgn'
PluginSet ("Window","region$")
PluginRun ("Window","SetRegion")
; Tray Icon Example
icon$ = '<Embedded>/Butterfly.ico'
PluginSet ("Window","icon$")
PluginRun ("Window","MinimizeToTrayIcon")
click-tray left
PluginRun ("Window","TrayIconIsMinimized")
"""



with journey.Journey() as j:
    work = j.folder("demo")
    embedded = j.folder("embedded")
    j.run(["/usr/bin/python3", EXAMPLES, embedded, "--width", "400", "--height", "320"])
    script = os.path.join(work, "demo.txt")
    with open(script, "w") as f:
        f.write(DEMO.replace("{box}", os.path.join(work, "box.png")))

    app = j.start(["--tray", "simulated", script], env={"TMPDIR": embedded})
    # The demo hides the window behind the tray icon and brings it back:
    # it is looked at once the script is through.
    out = app.window(re.compile("^Glimra host"), active=False).find("text", "Output")
    wait_for(app, "the demo's last line", lambda: "TrayIconIsMinimized -> 0" in out.text)
    win = app.window(re.compile("^Glimra host"))
    shown = out.text
    for want in ("GetShortInfo -> TrayIcon & WindowShaper Plugin", "Started ", "drew ",
                 "SetRegion -> 1", "MinimizeToTrayIcon -> 0", "TrayIconIsMinimized -> 0"):
        if want not in shown:
            raise JourneyFailure("the output lacks %r:\n%s" % (want, shown))
    if "error" in shown:
        raise JourneyFailure("the demo reported an error:\n%s" % shown)

    # A command typed by hand, where the keyboard is (the command line,
    # also in the window come back from the tray); then "quit" ends the host.
    command = win.entry("Command")
    wait_for(app, "the keyboard focus on the command line", lambda: command._state(pyatspi.STATE_FOCUSED))
    app.type('PluginRun ("Window","GetType")')
    app.key("Return")
    wait_for(app, "the typed command's answer", lambda: "GetType -> 0" in out.text)
    command.type("quit")
    app.key("Return")
    app.wait_exit()

    box = os.path.join(work, "box.png")
    if not os.path.isfile(box) or os.path.getsize(box) == 0:
        raise JourneyFailure("the drawn box was not saved")

    # A bad script: nothing runs (the box of line 1 is never drawn) and
    # every error names the file and its line.
    bad = os.path.join(work, "bad.txt")
    with open(bad, "w") as f:
        f.write('draw 1 1 20 20 first.png\n'
                'PluginRun ("Window","NoSuchExport")\n'
                'PluginSet ("Window","later$")\n'
                "later$ = 'x'\n")
    r = subprocess.run([j.program(), bad], cwd=work, capture_output=True, text=True, timeout=60,
                       env=dict(os.environ, TMPDIR=embedded))
    if r.returncode == 0:
        raise JourneyFailure("a bad script ran (exit 0)")
    for want in (bad + ": line 2: the plug-in has no command NoSuchExport",
                 bad + ": line 3: no variable later$"):
        if want not in r.stderr:
            raise JourneyFailure("the host did not say %r:\n%s" % (want, r.stderr))
    if os.path.exists(os.path.join(work, "first.png")):
        raise JourneyFailure("line 1 of a bad script ran")

    # The plug-in named with --plugin is the one loaded (a copy, here), not
    # the one beside the program; the window says which.
    import shutil
    plugins = j.folder("plugins")
    copy = os.path.join(plugins, "libGlimra.so")
    shutil.copy(j.program("libGlimra.so"), copy)
    hello = os.path.join(work, "hello.txt")
    with open(hello, "w") as f:
        f.write('PluginRun ("Window","GetShortInfo")\n')
    app = j.start(["--tray", "none", "--plugin", copy, hello])
    out = app.window(re.compile("^Glimra host")).find("text", "Output")
    wait_for(app, "the script's answer", lambda: "GetShortInfo -> " in out.text)
    if "Loaded %s:" % copy not in out.text:
        raise JourneyFailure("the host did not load the plug-in named with --plugin:\n%s" % out.text)
    win = app.window(re.compile("^Glimra host"))
    win.entry("Command").type("quit")
    app.key("Return")
    if app.wait_exit() != 0:
        raise JourneyFailure("the host ended with an error after quit")

    # A plug-in that cannot be loaded: said in a box with the reason, and
    # the host ends with status 2. A FIFO is not waited on, and a copy cut
    # short never reaches the loader (it would die of SIGBUS there).
    broken = os.path.join(plugins, "broken.so")
    with open(broken, "w") as f:
        f.write("not a library\n")
    fifo = os.path.join(plugins, "fifo.so")
    os.mkfifo(fifo)
    # Cut inside the part the loader maps: halfway to the end of the
    # segments (what follows them, debug data, is never read).
    cut = os.path.join(plugins, "cut.so")
    with open(copy, "rb") as f:
        whole = f.read()
    phoff, = struct.unpack_from("<Q", whole, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", whole, 0x36)
    ends = [struct.unpack_from("<Q", whole, phoff + i * phentsize + 8)[0] +
            struct.unpack_from("<Q", whole, phoff + i * phentsize + 32)[0] for i in range(phnum)]
    with open(cut, "wb") as f:
        f.write(whole[:max(ends) // 2])
    for given, named, why in ((broken, broken, "no ELF header"), ("", "an empty path", "No such file"),
                              (plugins, plugins, "it is a folder"), (fifo, fifo, "not a regular file"),
                              (cut, cut, "a segment lies past the file's end")):
        app = j.start(["--tray", "none", "--plugin", given, hello])
        said = app.answer("OK", title="glimra-host")
        if "The plug-in could not be loaded" not in said or named not in said or why not in said:
            raise JourneyFailure("the box about the plug-in %r said %r" % (given, said))
        rc = app.wait_exit()
        if rc != 2:
            raise JourneyFailure("the plug-in %r ended the host with status %d, not 2" % (given, rc))
