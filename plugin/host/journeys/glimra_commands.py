"""Every command the plug-in offers, typed into the host's command line one
after the other as a person tries them: each prints its value, and the value
is the right one (the information texts, a value set and read back, a
formatted date against this machine's clock, a count of processes this
journey started, a drawn box's pixels, the shape and tray results with and
without a file); the window stays usable after each, and "quit" ends the
host cleanly."""
import datetime
import os
import re
import shutil
import subprocess

import journey
from journey import JourneyFailure, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "..", "scripts", "make-glimra-examples.py")

USAGE = ["Tray Icon Example:", "icon$ = '<Embedded>/Butterfly.ico'", 'PluginSet ("Window","icon$")',
         'PluginRun ("Window","MinimizeToTrayIcon")', "", "Window Shaper Example",
         "region$ = '<Embedded>/Triangle.rgn'", 'PluginSet ("Window","region$")', 'PluginRun ("Window","SetRegion")']
# Every code of a date pattern: %D, %x and a final % are no codes, %%y is
# the year.
PATTERN = "%y-%mo-%d %h:%m:%s dw%dw w%w %D %%y %x%"


def formatted(t):
    weekday = t.isoweekday() % 7  # 0 is Sunday
    return "%d-%d-%d %2d:%2d:%02d dw%d w%d D %d x" % (t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                       weekday, weekday, t.year)


def pixels(path):
    """A PNG file's size and its pixels as (r, g, b) rows."""
    w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                                            check=True).stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    if len(raw) != w * h * 3:
        raise JourneyFailure("%s: %d bytes of pixels for %dx%d" % (path, len(raw), w, h))
    return w, h, [[tuple(raw[3 * (y * w + x):3 * (y * w + x) + 3]) for x in range(w)] for y in range(h)]


PURPLE, WHITE = (128, 0, 128), (255, 255, 255)

with journey.Journey() as j:
    embedded = j.folder("embedded")
    j.run(["/usr/bin/python3", EXAMPLES, embedded, "--width", "400", "--height", "320"])
    open(os.path.join(embedded, "empty.rgn"), "wb").close()
    work = j.folder("work")
    # A program of a name of its own, for the process count.
    counted = os.path.join(j.folder("bin"), "glimracount%d" % os.getpid())
    shutil.copy("/bin/sleep", counted)
    sleepers = []

    # The host's clock reads a few seconds past 9:05 in the morning (a zone
    # of the journey's own), so that the hour and the minute are padded.
    now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    ahead = (9 * 3600 + 5 * 60 - (now.hour * 3600 + now.minute * 60 + now.second)) % 86400
    zone = "JRN-%02d:%02d:%02d" % (ahead // 3600, ahead // 60 % 60, ahead % 60)

    def host_now():
        return datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None) + datetime.timedelta(seconds=ahead)

    app = j.start(["--tray", "simulated"], env={"TMPDIR": embedded, "TZ": zone})
    win = app.window(re.compile("^Glimra host"))
    out = win.find("text", "Output")
    command = win.entry("Command")

    def run(line):
        """Types a line and returns what the host printed for it."""
        echo = "> " + line
        seen = out.text.count(echo)
        command.type(line)
        app.key("Return")
        wait_for(app, line + " answered", lambda: out.text.count(echo) > seen)
        app.check()
        said = out.text.replace("\r", "")
        said = said[said.rindex(echo) + len(echo):].strip("\n")
        if "error" in said:
            raise JourneyFailure("%s failed: %s" % (line, said))
        return said

    def plugin(name):
        return run('PluginRun ("Window","%s")' % name)

    def expect(line, want):
        said = plugin(line) if line.isalpha() else run(line)
        if said != want:
            raise JourneyFailure("%s printed %r, not %r" % (line, said, want))

    def set_file(text):
        run("f$ = '%s'" % text)
        run('PluginSet ("Window","f$")')

    try:
        said = plugin("Copyright")
        if not re.fullmatch(r"Copyright -> .*Copyright \(C\) \d{4} .+", said):
            raise JourneyFailure("Copyright printed %r" % said)
        expect("GetInfo", "GetInfo -> " + "\n".join(USAGE))
        for name, want in (("GetShortInfo", "TrayIcon & WindowShaper Plugin"), ("GetType", "0"),
                           ("HasIntDlg", "0"), ("Interface", "0")):
            expect(name, "%s -> %s" % (name, want))

        # A number and a text set and read back; the text's placeholder
        # becomes the temporary folder.
        run("n = 7")
        run('PluginSet ("Window","n")')
        expect("GetData", "GetData -> 7")
        expect("get-data", "7")
        set_file("<Embedded>/x.rgn <Embedded>")
        expect("GetFile", "GetFile -> %s/x.rgn <Embedded>" % embedded.rstrip("/"))
        expect("get-file", "%s/x.rgn <Embedded>" % embedded.rstrip("/"))

        # The date: the pattern formatted at the moment of the command, in
        # the host's zone.
        set_file(PATTERN)
        before = host_now().replace(microsecond=0)
        expect("DateFormat", "DateFormat done")
        after = host_now()
        said = run("get-file")
        moments = [before + datetime.timedelta(seconds=s) for s in range(int((after - before).total_seconds()) + 1)]
        if said not in [formatted(t) for t in moments]:
            raise JourneyFailure("the date pattern %r gave %r, not %r" % (PATTERN, said, formatted(before)))

        # Processes of one name, asked for in capitals: as many as run.
        set_file(os.path.basename(counted).upper())
        for want in (0, 2, 1):
            while len(sleepers) < want:
                sleepers.append(subprocess.Popen([counted, "600"]))
            while len(sleepers) > want:
                gone = sleepers.pop()
                gone.kill()
                gone.wait()
            expect("GetNumInstances", "GetNumInstances done")
            expect("get-data", str(want))

        # The box: purple with the white name, drawn where it was asked
        # for; a box of no size draws nothing.
        for box, size in (("box.png", (30, 10, 240, 50)), ("none.png", (30, 10, 0, 0))):
            path = os.path.join(work, box)
            expect("draw %d %d %d %d %s" % (size + (path,)), "drew " + path)
            w, h, rows = pixels(path)
            x0, y0, bw, bh = size
            inside = [rows[y][x] for y in range(y0, y0 + bh) for x in range(x0, x0 + bw)]
            purple = sum(1 for y in range(h) for x in range(w) if rows[y][x] == PURPLE)
            if bw == 0:
                if purple:
                    raise JourneyFailure("a box of no size left %d purple pixels" % purple)
                continue
            if purple != inside.count(PURPLE) or not all(p in (PURPLE, WHITE) or p[1] > 0 for p in inside):
                raise JourneyFailure("the box is not purple within %r" % (size,))
            for corner in ((x0, y0), (x0 + bw - 1, y0 + bh - 1)):
                if rows[corner[1]][corner[0]] != PURPLE:
                    raise JourneyFailure("the box's corner %r is %r" % (corner, rows[corner[1]][corner[0]]))
            if rows[y0 - 1][x0 - 1] == PURPLE or rows[y0 + bh][x0 + bw] == PURPLE:
                raise JourneyFailure("the box runs past %r" % (size,))
            if not any(p[0] > 200 and p[1] > 200 and p[2] > 200 for p in inside):
                raise JourneyFailure("the box holds no white text")

        # The shape: the example region applies; a missing or empty file
        # does not.
        for name, want in (("Triangle.rgn", "1"), ("none.rgn", "0"), ("empty.rgn", "0")):
            set_file("<Embedded>/" + name)
            expect("SetRegion", "SetRegion -> " + want)

        # The tray with nothing hidden: nothing to update, nothing
        # minimized, and the flag read back through the number.
        set_file("<Embedded>/Butterfly.ico")
        for name, want in (("UpdateTrayIcon", "0"), ("UpdateTrayIconTooltip", "0"), ("TrayIconIsMinimized", "0"),
                           ("get-data", "0")):
            expect(name, ("%s -> %s" % (name, want)) if name.isalpha() else want)
        # MinimizeToTrayIcon hides the window behind the tray icon, and a
        # simulated icon can only be clicked from a script: the demo journey
        # covers it.

        command.type("quit")
        app.key("Return")
        if app.wait_exit() != 0:
            raise JourneyFailure("quit ended the host with a failure")
    finally:
        for p in sleepers:
            p.kill()
            p.wait()
