"""The extension's commands that the menu journey leaves answered with OK,
here cancelled, through the menu's access keys: Desktop for six files with
its question answered Cancel, and Browse for Folder closed with Cancel.
Nothing moves, the host ends cleanly, and the store is read back as it
was."""
import os
import re
import subprocess

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"


with journey.Journey() as j:
    host = j.program()
    child = j.program("platform_registry_child")
    j.run([host, "--register", j.program("libvantro.so")])
    work = j.folder("work")
    desktop = os.path.join(HOME, "Desktop")
    os.makedirs(desktop, exist_ok=True)
    dst = os.path.join(HOME, "Target")
    os.makedirs(dst, exist_ok=True)
    j.run([child, "write", TREE_KEY + r"\Folders", dst, ""])

    six = [os.path.join(work, "f%d.txt" % i) for i in range(6)]
    for f in six:
        with open(f, "w") as out:
            out.write(os.path.basename(f))

    def start_menu(files, *keys):
        """The host's popup menu, then its items by their access keys (a
        popup menu is not in the accessibility tree: its X windows are
        waited for)."""
        app = j.start(["--"] + files)
        def menus():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), "--class", ""],
                                  capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout.split()
        wait_for(app, "the menu", lambda: len(menus()) >= 1)
        app.key("v")
        wait_for(app, "the submenu", lambda: len(menus()) >= 2)
        app.key(*keys)
        return app

    def unchanged(what, rc):
        if rc != 0:
            raise JourneyFailure("%s: exit %d" % (what, rc))
        if any(not os.path.exists(f) for f in six) or os.listdir(desktop) or os.listdir(dst):
            raise JourneyFailure("%s moved files: Desktop %r, Target %r" % (what, os.listdir(desktop), os.listdir(dst)))
        j.run([child, "check", TREE_KEY + r"\Folders", dst, ""])

    # Desktop (D) for six files: the question, answered Cancel.
    app = start_menu(six, "d")
    text = app.answer("Cancel", "Vantro", ending=True)
    if "6 files" not in text:
        raise JourneyFailure("the Desktop question reads %r" % text)
    unchanged("Desktop cancelled", app.wait_exit())

    # Browse for Folder (B): the dialog used (a folder chosen) and cancelled.
    app = start_menu(six[:1], "b")
    dlg = app.window("Browse for Folder")
    folders = dlg.find("tree", "Folders")
    folders.focus()
    app.key("Home", "Left", "Right", "Down")
    wait_for(app, "a folder chosen", lambda: dlg.find("text", "Status").text.startswith(HOME + "/"))
    dlg.button("Cancel").press()
    unchanged("Browse cancelled", app.wait_exit())

    # Open (Shift and Ctrl) a favourite whose path is too long for the
    # system: the box says why, and the host ends with failure, not 0.
    far = "/" + "/".join(["l" * 250] * 19) + "/" + "m" * 134
    assert len(far.encode()) == 4904
    j.run([child, "write", TREE_KEY + r"\Folders", far, ""])
    menu = j.run([host, "--list", "--"] + six[:1])
    m = re.search(r"^\s*/l{10}.*  #(\d+)$", menu, re.M)
    if not m:
        raise JourneyFailure("the long favourite is not in the menu:\n" + menu[:2000])
    err = os.path.join(work, "stderr.txt")
    with open(err, "w") as f:
        app = j.start(["--invoke", m.group(1), "--shift", "--ctrl", "--"] + six[:1], stderr=f)
        text = app.answer("OK", "Error", ending=True)
        rc = app.wait_exit()
    if "the path is too long for the system" not in text:
        raise JourneyFailure("the box reads %r" % text[-300:])
    with open(err) as f:
        said = f.read()
    if rc != 1 or "the command failed: " not in said:
        raise JourneyFailure("opening the long favourite ended with %d and said %r" % (rc, said[-300:]))

    # Started by a file manager on a store it cannot read, or one with no
    # handler: a box says so, and the host ends with failure.
    junk = os.path.join(work, "junk.db")
    with open(junk, "w") as f:
        f.write("someone's notes, not a settings store")
    for store, title, want in ((junk, "vantro-shellhost", "The folder list cannot be read: the settings file " + junk),
                               (os.path.join(work, "new.db"), "vantro-shellhost", "No context-menu handler")):
        app = j.start(["--"] + six[:1], env={"SUITE_REGISTRY": store})
        text = app.answer("OK", title, ending=True)
        rc = app.wait_exit()
        if want not in text or rc != 1:
            raise JourneyFailure("the popup on %s said %r and ended with %d" % (store, text, rc))
