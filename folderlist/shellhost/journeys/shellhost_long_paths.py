"""On a screen of 800x600, the host's boxes for paths as long as the system
takes them: a file 3,600 bytes deep copied onto a read-only folder, the
same file over one of its name in a folder 800 bytes deep, and a
favourite of 4,904 bytes opened, and Browse for Folder down to a folder
2,400 bytes deep. Each box lies within the screen with
every button in sight, its details open as well; the whole path is in
the box or in its details; the keyboard answers it."""
import os
import re
import subprocess

import pyatspi

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"


def deep(base, nbytes, letter):
    """A folder path below base of about nbytes bytes, of names of 200
    letters."""
    path = base
    while len(path.encode()) + 201 <= nbytes:
        path = os.path.join(path, letter * 200)
    return path


with journey.Journey() as j:
    host = j.program()
    child = j.program("platform_registry_child")
    j.run([host, "--register", j.program("libvantro.so")])
    work = j.folder("work")
    screen = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True).stdout.split()
    width, height = int(screen[0]), int(screen[1])
    if (width, height) != (800, 600):
        raise JourneyFailure("the screen is %dx%d, not 800x600" % (width, height))

    def in_sight(app, box):
        """The box and each of its buttons wholly on the screen."""
        for what in [box] + box.find_all("push button"):
            x, y, w, h = app._call(lambda: what.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
            if x < 0 or y < 0 or x + w > width or y + h > height:
                raise JourneyFailure("%r at %r does not fit the screen" % (what, (x, y, w, h)))

    def look(app, title, whole):
        """The box fits, also with its details open, and holds the whole
        text that names `whole`, shown or in its details."""
        box = app.window(title, limit=120)
        in_sight(app, box)
        shown = "\n".join(l.text for l in box.find_all("label") if l.text).replace("\u200b", "")
        if whole in shown:
            return box
        box.button("Show Details...").press()
        details = box.find("text", None)
        in_sight(app, box)
        if whole not in details.text:
            raise JourneyFailure("neither the box nor its details hold the whole path: %r" % details.text[:200])
        return box

    source_dir = deep(work, 3600, "S")
    os.makedirs(source_dir)
    source = os.path.join(source_dir, "letter.txt")
    with open(source, "w") as f:
        f.write("new")
    holder = deep(os.path.join(HOME, "Holder"), 800, "H")
    os.makedirs(holder)
    with open(os.path.join(holder, "letter.txt"), "w") as f:
        f.write("old")
    favourite = deep("/" + "F" * 200, 4904, "F")
    ro = os.path.join(HOME, "ReadOnly")
    os.makedirs(ro)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", ro], check=True)
    try:
        for folder in (ro, holder, favourite):
            j.run([child, "write", TREE_KEY + r"\Folders", folder, ""])
        menu = j.run([host, "--list", "--", source])
        numbers = re.findall(r"#(\d+)$", menu, re.M)
        if len(numbers) < 3:
            raise JourneyFailure("not three folders in the menu:\n%s" % menu)

        def number_of(folder):
            for line, n in re.findall(r"^\s*(.*?)  #(\d+)$", menu, re.M):
                if line == folder:
                    return n
            raise JourneyFailure("no %r in the menu:\n%s" % (folder[:80], menu))

        # Copied onto the read-only folder: the failure box; Escape cancels.
        app = j.start(["--invoke", number_of(ro), "--shift", "--", source])
        look(app, "Error Copying File or Folder", source)
        app.key("Escape")
        if app.wait_exit() == 0 or os.listdir(ro):
            raise JourneyFailure("the failed copy ended well or left %r" % os.listdir(ro))

        # Over the file of its name: the replace question; Alt+N keeps it.
        app = j.start(["--invoke", number_of(holder), "--shift", "--", source])
        look(app, "Confirm Replace", source)
        app.key("alt+n")
        app.wait_exit()
        with open(os.path.join(holder, "letter.txt")) as f:
            if f.read() != "old":
                raise JourneyFailure("No replaced the file")

        # The favourite of 4,904 bytes opened: the path is too long; Return.
        app = j.start(["--invoke", number_of(favourite), "--shift", "--ctrl", "--", source])
        box = look(app, "Error", favourite)
        app.key("Return")
        app.wait_closed(box)
        app.wait_exit()

        # Browse for Folder (B) down to the deep folder by the keys: its
        # status line holds the whole path; the dialog keeps to the screen.
        browsed = deep(os.path.join(HOME, "Deep"), 2400, "B")
        os.makedirs(browsed)
        app = j.start(["--", source])

        def menus():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), "--class", ""],
                                  capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout.split()
        wait_for(app, "the menu", lambda: len(menus()) >= 1)
        app.key("v")
        wait_for(app, "the submenu", lambda: len(menus()) >= 2)
        app.key("b")
        dlg = app.window("Browse for Folder")
        dlg.find("tree", "Folders").focus()
        shown = sorted((d for d in os.listdir(HOME) if not d.startswith(".") and os.path.isdir(os.path.join(HOME, d))),
                       key=str.lower)
        app.key("Home", "Left", "Right", *(["Down"] * (shown.index("Deep") + 1)))
        status = dlg.find("text", "Status")
        wait_for(app, "Deep chosen", lambda: status.text == os.path.join(HOME, "Deep"))
        # Right opens a folder, and once its folders are listed, moves into
        # the first.
        for _ in range(3 * browsed.count("/")):
            if status.text == browsed:
                break
            end = browsed.find("/", len(status.text) + 1)
            below = browsed if end < 0 else browsed[:end]
            app.key("Right")
            try:
                wait_for(app, "a folder further down", lambda: status.text == below, limit=2)
            except JourneyFailure:
                pass  # opened, not yet entered
        if status.text != browsed:
            raise JourneyFailure("the status line shows %r" % status.text[-80:])
        in_sight(app, dlg)
        app.key("Escape")
        app.wait_closed(dlg)
        app.wait_exit()
    finally:
        subprocess.run(["umount", ro])
