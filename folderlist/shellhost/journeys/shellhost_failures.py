"""The host as a file manager starts it, where nobody reads standard error,
on what goes wrong: selected names it cannot find (one with a newline) are
shown in a box; a copy of many files onto a read-only folder offers Skip,
Skip All and Cancel in its failure box, and the progress window's Cancel
still works while such a box is up; --invoke after Cancel ends with its own
status, 3."""
import os
import re
import subprocess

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

    # Names it cannot find, beside one it can: one box naming both, the
    # newline written out; nothing else happens.
    here = os.path.join(work, "here.txt")
    with open(here, "w") as f:
        f.write("here")
    gone = [os.path.join(work, "two\nlines.txt"), os.path.join(work, "gone.txt")]
    app = j.start(["--", here] + gone)
    text = app.answer("OK", "vantro-shellhost")
    for name in ("two\\x0alines.txt", "gone.txt"):
        if name not in text:
            raise JourneyFailure("the box does not name %r: %r" % (name, text))
    if "here.txt" in text:
        raise JourneyFailure("the box names a file that is there: %r" % text)
    if app.wait_exit() == 0:
        raise JourneyFailure("missing names ended with exit status 0")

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

        # Skip, then Skip All: no further box, the failures still fail.
        app = run_copy()
        for button in ("Skip", "Skip All"):
            text = app.answer(button, "Error Copying File or Folder")
            if "Read-only file system" not in text:
                raise JourneyFailure("the failure reads %r" % text)
        rc = app.wait_exit(limit=120)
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
        usage = subprocess.run([host, "--help"], capture_output=True, text=True).stdout
        if not re.search(r"\b3\b.*cancel", usage):
            raise JourneyFailure("the usage text does not give the status after Cancel:\n" + usage)
    finally:
        subprocess.run(["umount", ro])
