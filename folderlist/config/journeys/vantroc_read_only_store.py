"""Configure Vantro started on a settings file on a read-only disk: the
folder list is shown, one box says that changes cannot be saved and names
the file and the cause; a change and Apply then say that the settings
could not be saved, with the same cause; Cancel ends the program, and the
file is byte for byte as it was. With no settings file yet, in a folder
on a read-only disk: the empty list is shown, the box says which folder
cannot be written and why, Apply says the same, and nothing is made."""
import os
import subprocess

import journey
from journey import JourneyFailure, wait_for

FOLDERS_KEY = r"SOFTWARE\Drevik\Vantro\1.0\Folders"
CAUSE = "cannot be changed: the disk it is on is read-only"

with journey.Journey() as j:
    folder = j.folder("store")
    work = j.folder("work")
    child = j.program("platform_registry_child")
    j.run([child, "write", FOLDERS_KEY + r"\Projects", work, ""],
          env=dict(os.environ, SUITE_REGISTRY=os.path.join(folder, "registry.db")))
    with open(os.path.join(folder, "registry.db"), "rb") as f:
        before = f.read()
    view = j.folder("read-only")
    subprocess.run(["mount", "--bind", folder, view], check=True)
    try:
        subprocess.run(["mount", "-o", "remount,ro,bind", view], check=True)
        store = os.path.join(view, "registry.db")
        app = j.start(env={"SUITE_REGISTRY": store})
        text = app.answer("OK", title="Information")
        if store not in text or CAUSE not in text or "cannot be saved" not in text:
            raise JourneyFailure("the box at the start does not name the file and the cause: %r" % text)
        main = app.window("Configure Vantro")
        tree = main.find("tree", "Folder list")
        wait_for(app, "the stored group shown", lambda: "Projects" in tree.items())
        tree.focus()
        app.key("ctrl+g")
        app.type("Later")
        app.key("Return")
        wait_for(app, "the new group", lambda: "Later" in tree.items())
        main.button("Apply").press()
        text = app.answer("OK", title="Error")
        if "The settings could not be saved." not in text or CAUSE not in text:
            raise JourneyFailure("Apply does not say why nothing was saved: %r" % text)
        if not main.button("Apply").sensitive:
            raise JourneyFailure("Apply went off though nothing was saved")
        main.button("Cancel").press(ending=True)
        if app.wait_exit() != 0:
            raise JourneyFailure("Cancel ended the program with a failure")
    finally:
        subprocess.run(["umount", "-l", view], check=False)
    with open(os.path.join(folder, "registry.db"), "rb") as f:
        if f.read() != before:
            raise JourneyFailure("the settings file was changed")

    # No settings file yet, and its folder on a read-only disk.
    empty = j.folder("empty")
    view = j.folder("read-only-empty")
    subprocess.run(["mount", "--bind", empty, view], check=True)
    try:
        subprocess.run(["mount", "-o", "remount,ro,bind", view], check=True)
        store = os.path.join(view, "registry.db")
        cause = "cannot be made: the folder %s cannot be written (the disk it is on is read-only)" % view
        app = j.start(env={"SUITE_REGISTRY": store})
        text = app.answer("OK", title="Information")
        if store not in text or cause not in text or "The folder list is empty" not in text:
            raise JourneyFailure("the box at the start does not name the folder and the cause: %r" % text)
        main = app.window("Configure Vantro")
        tree = main.find("tree", "Folder list")
        if tree.items():
            raise JourneyFailure("a store that is not there shows %r" % tree.items())
        tree.focus()
        app.key("ctrl+g")
        app.type("Later")
        app.key("Return")
        wait_for(app, "the new group", lambda: "Later" in tree.items())
        main.button("Apply").press()
        text = app.answer("OK", title="Error")
        if "The settings could not be saved." not in text or cause not in text:
            raise JourneyFailure("Apply does not say why nothing was saved: %r" % text)
        main.button("Cancel").press(ending=True)
        if app.wait_exit() != 0:
            raise JourneyFailure("Cancel ended the program with a failure")
    finally:
        subprocess.run(["umount", "-l", view], check=False)
    if os.listdir(empty):
        raise JourneyFailure("something was made in the folder: %r" % os.listdir(empty))
