"""The host as a file manager starts it, where nobody reads standard error,
on what goes wrong: selected names it cannot find (one with a newline) are
shown in a box, 2,000 of them in a box that fits the screen; a copy of many
files onto a read-only folder offers Skip, Skip All and Cancel in its
failure box, the progress window's Cancel still works while such a box is
up, and Cancel ends with its own status, 3, started either way; picked
from the popup and answered Skip All, 2,000 failed copies end with one box
that gives their count and cause."""
import os
import re
import subprocess

import pyatspi

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"
CANCELLED = 3


with journey.Journey() as j:
    host = j.program()
    child = j.program("platform_registry_child")
    j.run([host, "--register", j.program("libvantro.so")])
    work = j.folder("work")

    # Names it cannot find, beside one it can: one box naming both in its
    # list, the newline written out; nothing else happens.
    here = os.path.join(work, "here.txt")
    with open(here, "w") as f:
        f.write("here")
    gone = [os.path.join(work, "two\nlines.txt"), os.path.join(work, "gone.txt")]
    app = j.start(["--", here] + gone)
    box = app.window("vantro-shellhost")
    names = box.find("list", "Names").items()
    if names != [os.path.join(work, "two\\x0alines.txt"), gone[1]]:
        raise JourneyFailure("the box names %r" % names)
    text = app.answer("OK", "vantro-shellhost")
    if "These 2 files or folders cannot be found" not in text:
        raise JourneyFailure("the box says %r" % text)
    if app.wait_exit() == 0:
        raise JourneyFailure("missing names ended with exit status 0")

    # 2,000 names it cannot find: the box fits the screen, its OK in sight.
    gone = [os.path.join(work, "gone", "missing file %04d.txt" % i) for i in range(2000)]
    app = j.start(["--"] + gone)
    box = app.window("vantro-shellhost")
    screen = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True).stdout.split()
    width, height = int(screen[0]), int(screen[1])
    ok = box.button("OK")
    for what in (box, ok):
        x, y, w, h = app._call(lambda: what.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
        if x < 0 or y < 0 or x + w > width or y + h > height:
            raise JourneyFailure("%r at %r does not fit the %dx%d screen" % (what, (x, y, w, h), width, height))
    names = box.find("list", "Names").items()
    if len(names) != 2000 or names[0] != gone[0] or names[-1] != gone[-1]:
        raise JourneyFailure("the list holds %d names: %r ... %r" % (len(names), names[:1], names[-1:]))
    text = app.answer("OK", "vantro-shellhost")
    if "These 2000 files or folders cannot be found" not in text:
        raise JourneyFailure("the box says %r" % text)
    if app.wait_exit() != 2:
        raise JourneyFailure("2,000 missing names did not end with status 2")

    # A read-only folder in the folder list, and 2,000 files to copy there.
    ro = os.path.join(HOME, "ReadOnly")
    os.makedirs(ro)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", ro], check=True)
    try:
        j.run([child, "write", TREE_KEY + r"\Folders", ro, ""])
        many = os.path.join(work, "many")
        os.makedirs(many)
        files = []
        for i in range(2000):
            files.append(os.path.join(many, "f%04d.txt" % i))
            open(files[-1], "w").close()
        menu = j.run([host, "--list", "--"] + files[:1])
        m = re.search(r"^\s*%s  #(\d+)$" % re.escape(ro), menu, re.M)
        if not m:
            raise JourneyFailure("no %r in the menu:\n%s" % (ro, menu))
        copy = ["--invoke", m.group(1), "--shift", "--"]

        def run_copy():
            return j.start(copy + files)

        # Skip, then Skip All: no further failure box, one box at the end
        # with the count, and the failures still fail.
        # Each box names the file that was to be copied and where to (the
        # target was never made).
        app = run_copy()
        for button, name in (("Skip", files[0]), ("Skip All", files[1])):
            text = app.answer(button, "Error Copying File or Folder").replace("\u200b", "")
            if text != 'Cannot copy "%s" to "%s": Read-only file system.' % (name, ro):
                raise JourneyFailure("the failure reads %r" % text)
        text = app.answer("OK", "vantro-shellhost", limit=120)
        if text != "2000 files or folders were not copied: Read-only file system.":
            raise JourneyFailure("the last box reads %r" % text)
        rc = app.wait_exit()
        if rc in (0, CANCELLED) or os.listdir(ro):
            raise JourneyFailure("after Skip All: exit %d, %r" % (rc, os.listdir(ro)))

        # Cancel in the box ends the copy with its own status.
        app = run_copy()
        app.answer("Cancel", "Error Copying File or Folder")
        rc = app.wait_exit()
        if rc != CANCELLED:
            raise JourneyFailure("Cancel in the box: exit %d" % rc)

        # The progress's Cancel while a box is up: the boxes are skipped one
        # by one until the progress has appeared behind one.
        app = run_copy()
        pressed = False
        for _ in range(len(files)):
            wins = {w.name: w for w in app.windows()}
            if "Error Copying File or Folder" not in wins:
                app.window("Error Copying File or Folder")
                continue
            if "Copying..." in wins:
                wins["Copying..."].button("Cancel").press()
                pressed = True
                break
            app.answer("Skip", "Error Copying File or Folder")
        if not pressed:
            raise JourneyFailure("the progress never came up behind a box")
        rc = app.wait_exit()
        if rc != CANCELLED:
            raise JourneyFailure("Cancel in the progress: exit %d" % rc)
        # Picked from the popup, as a file manager starts it: Shift makes
        # the move a copy. The folder is the submenu's first item.
        if not re.search(r"^&Vantro \(move\) >\n  %s  #" % re.escape(ro), menu, re.M):
            raise JourneyFailure("the folder is not the submenu's first item:\n%s" % menu)

        def popup_copy():
            app = j.start(["--"] + files)

            def menus():
                return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), "--class",
                                       ""], capture_output=True, text=True).stdout.split()
            wait_for(app, "the menu", lambda: len(menus()) >= 1)
            app.key("v")
            wait_for(app, "the Vantro submenu", lambda: len(menus()) >= 2)
            app.key("shift+Return")
            return app

        # Skip All: one last box gives the count and the cause.
        app = popup_copy()
        text = app.answer("Skip All", "Error Copying File or Folder")
        if "Read-only file system" not in text:
            raise JourneyFailure("the failure reads %r" % text)
        text = app.answer("OK", "vantro-shellhost", limit=120)
        if text != "2000 files or folders were not copied: Read-only file system.":
            raise JourneyFailure("the last box reads %r" % text)
        rc = app.wait_exit()
        if rc != 1 or os.listdir(ro):
            raise JourneyFailure("after Skip All from the popup: exit %d, %r" % (rc, os.listdir(ro)))

        # Cancel in the failure box: the same status as under --invoke.
        app = popup_copy()
        app.answer("Cancel", "Error Copying File or Folder")
        rc = app.wait_exit()
        if rc != CANCELLED:
            raise JourneyFailure("Cancel in the box of the popup's copy: exit %d" % rc)

        usage = subprocess.run([host, "--help"], capture_output=True, text=True).stdout
        if not re.search(r"\b3\b.*cancel", usage):
            raise JourneyFailure("the usage text does not give the status after Cancel:\n" + usage)
    finally:
        subprocess.run(["umount", ro])
