"""The plug-in host as a person uses it: the demo script (the plug-in's two
usage examples on our example icon and region, a date, a drawn box) runs
in the host's window, a command typed into the window answers, the tray
icon brings the hidden window back; a bad script is refused whole before
any line runs, naming the file and the line, and a script it cannot read
is refused with the reason, each on standard error and in a box, with
what the script holds escaped and cut; a plug-in that cannot be loaded
(not a library, an empty path, a folder, a FIFO, a copy cut short,
another library with none of the plug-in's exports) is refused in a box
that says why, and the host ends with status 2. A file name that is not
UTF-8 is taken as it is and shown with its bytes written out."""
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

    def refused(args, what):
        """The host refuses to start: the box it shows (answered OK), what
        it wrote on standard error, and status 2."""
        err = os.path.join(work, "stderr.txt")
        with open(err, "w") as f:
            app = j.start(args, env={"TMPDIR": embedded}, stderr=f)
            said = app.answer("OK", title="glimra-host", ending=True)
            rc = app.wait_exit()
        if rc != 2:
            raise JourneyFailure("%s ended the host with status %d, not 2" % (what, rc))
        with open(err, "rb") as f:
            return said, f.read().decode("utf-8", "replace")

    # A bad script: nothing runs (the box of line 1 is never drawn); every
    # error names the file and its line, on standard error and in a box,
    # as a plug-in that cannot be loaded is said.
    bad = os.path.join(work, "bad.txt")
    with open(bad, "w") as f:
        f.write('draw 1 1 20 20 first.png\n'
                'PluginRun ("Window","NoSuchExport")\n'
                'PluginSet ("Window","later$")\n'
                "later$ = 'x'\n")
    said, err = refused([bad], "a bad script")
    for want in ("line 2: the plug-in has no command NoSuchExport", "line 3: no variable later$"):
        if bad + ": " + want not in err:
            raise JourneyFailure("the host did not say %r:\n%s" % (want, err))
        if want not in said or bad not in said:
            raise JourneyFailure("the box about the bad script said %r" % said)
    if os.path.exists(os.path.join(work, "first.png")):
        raise JourneyFailure("line 1 of a bad script ran")

    # What a bad line holds reaches neither the terminal nor the box as it
    # is: a terminal's escape sequence is written out, and a library given
    # as the script gives a dozen short lines and a count, not its bytes.
    escape = os.path.join(work, "escape.txt")
    with open(escape, "wb") as f:
        f.write(b"\x1b]0;TITLE\x07\n")
    for script, what, want in ((escape, "an escape sequence", "unknown command: \\x1b]0;TITLE\\x07"),
                               (j.program("libGlimra.so"), "a library", "more bad lines")):
        said, err = refused([script], what)
        for text in (said, err):
            if want not in text or any(ord(c) < 32 and c != "\n" for c in text) or len(text) > 4000:
                raise JourneyFailure("%s was said as %r" % (what, text[:2000]))
        if len(said.splitlines()) > 14:
            raise JourneyFailure("the box about %s has %d lines" % (what, len(said.splitlines())))

    # A script it cannot read (a folder, a missing file, a FIFO, an empty
    # path) is refused with the reason before any read waits.
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    for script, why in ((work, "it is a folder"), (os.path.join(work, "none.txt"), "No such file or directory"),
                        (fifo, "it is not a regular file"), ("", "No such file or directory"),
                        (os.path.join(work, "gone\x1b]0;TITLE\x07"), "No such file or directory")):
        said, err = refused([script], "the script %r" % script)
        line = "cannot read %s: %s" % (script.replace("\x1b", "\\x1b").replace("\x07", "\\x07"), why)
        if err != "glimra-host: " + line + "\n" or said != "The script could not be read:\n" + line:
            raise JourneyFailure("the script %r was refused with %r and the box %r" % (script, err, said))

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
    # A library of the system that is not the plug-in (the compression
    # library this interpreter has loaded, else the C library).
    with open("/proc/self/maps") as f:
        maps = [line.split()[-1] for line in f if ".so" in line]
    other = next((m for m in maps if "/libz.so" in m), None) or next(m for m in maps if "/libc.so" in m)
    unnamed = os.path.join(plugins, "plug\udcffin.so")  # the byte 0xFF, not UTF-8
    for given, named, why in ((broken, broken, "no ELF header"), ("", "an empty path", "No such file"),
                              (plugins, plugins, "it is a folder"), (fifo, fifo, "not a regular file"),
                              (cut, cut, "a segment lies past the file's end"),
                              (other, other, "it is not the window plug-in: it has none of the plug-in's"),
                              (unnamed, os.path.join(plugins, "plug\\xffin.so"), "No such file")):
        app = j.start(["--tray", "none", "--plugin", given, hello])
        said = app.answer("OK", title="glimra-host", ending=True)
        if "The plug-in could not be loaded" not in said or named not in said or why not in said:
            raise JourneyFailure("the box about the plug-in %r said %r" % (given, said))
        rc = app.wait_exit()
        if rc != 2:
            raise JourneyFailure("the plug-in %r ended the host with status %d, not 2" % (given, rc))

    # A plug-in and a script whose names are not UTF-8 are loaded and read
    # as named; a script of such a name that is not there is named with
    # its byte written out.
    odd = os.path.join(plugins, "glimra\udcfe.so")
    shutil.copy(j.program("libGlimra.so"), odd)
    script = os.path.join(work, "hello\udcff.txt")
    shutil.copy(hello, script)
    app = j.start(["--tray", "none", "--plugin", odd, script])
    out = app.window(re.compile("^Glimra host")).find("text", "Output")
    wait_for(app, "the script's answer", lambda: "GetShortInfo -> " in out.text)
    if "Loaded %s:" % os.path.join(plugins, "glimra\\xfe.so") not in out.text:
        raise JourneyFailure("the window names the plug-in as:\n%s" % out.text)
    win = app.window(re.compile("^Glimra host"))
    win.entry("Command").type("quit")
    app.key("Return")
    if app.wait_exit() != 0:
        raise JourneyFailure("the host ended with an error after quit")
    # A plug-in named without a folder is the file of that name in the
    # current folder (the journey's root), never a library the loader
    # finds elsewhere.
    shutil.copy(j.program("libGlimra.so"), os.path.join(j.root, "own.so"))
    app = j.start(["--tray", "none", "--plugin", "own.so", hello])
    out = app.window(re.compile("^Glimra host")).find("text", "Output")
    wait_for(app, "the script's answer", lambda: "GetShortInfo -> " in out.text)
    if "Loaded %s:" % os.path.join(j.root, "own.so") not in out.text:
        raise JourneyFailure("the window names the plug-in as:\n%s" % out.text)
    app.window(re.compile("^Glimra host")).entry("Command").type("quit")
    app.key("Return")
    if app.wait_exit() != 0:
        raise JourneyFailure("the host ended with an error after quit")
    said, err = refused([os.path.join(work, "gone\udcfe.txt")], "a script named with a byte that is not UTF-8")
    line = "cannot read %s: No such file or directory" % os.path.join(work, "gone\\xfe.txt")
    if err != "glimra-host: " + line + "\n" or said != "The script could not be read:\n" + line:
        raise JourneyFailure("the script not there was refused with %r and the box %r" % (err, said))
