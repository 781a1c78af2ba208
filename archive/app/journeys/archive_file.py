"""The File menu's commands on the archive file itself: Copy Archive to
another folder (the archive stays open where it was), Move Archive (the
copy is opened, the old file gone), Rename Archive without an extension
(the archive's own is kept), and Delete Archive (the file goes to the
trash, the window shows no archive). Each outcome is checked on disk."""
import filecmp
import glob
import os
import re
import shutil
import zipfile

import journey
from journey import JourneyFailure


def same(a, b):
    return os.path.isfile(a) and filecmp.cmp(a, b, shallow=False)


def to_folder(app, command, folder):
    """File > command, the folder chosen in the folder tree, OK."""
    app.menu("File", command)
    dlg = app.window("Browse for Folder")
    tree = dlg.find("tree", "Folders")
    # The tree scrolls to the archive's own folder, so a sibling sorted
    # before it may be out of view: it only has to be loaded, typing its
    # name picks it wherever it is.
    journey.wait_for(app, "the folder tree holds %s" % os.path.basename(folder),
                     lambda: tree.find_all(("tree item", "table cell"), os.path.basename(folder),
                                           showing_only=False))
    # Typed as a person picks a folder by its name in the tree.
    tree.focus()
    app.type(os.path.basename(folder))
    journey.wait_for(app, "%s is chosen" % os.path.basename(folder),
                     lambda: any(i._state(journey.pyatspi.STATE_SELECTED)
                                 for i in tree.find_all(("tree item", "table cell"), os.path.basename(folder),
                                                        showing_only=False)))
    ok = dlg.button("OK")
    journey.wait_for(app, "OK is enabled once a folder is chosen", lambda: ok.sensitive)
    ok.press()
    app.wait_closed(dlg)


with journey.Journey() as j:
    here = j.folder("in")
    archive = os.path.join(here, "tools.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "tools\n" * 50)
        z.writestr("bin/run.sh", "#!/bin/sh\necho run\n")
    keep = os.path.join(j.folder("orig"), "tools.zip")
    shutil.copy(archive, keep)
    copies, moved = j.folder("copies"), j.folder("moved")

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(re.compile(r"(?i)^tools\.zip - Arvok$"))

    to_folder(app, "Copy Archive", copies)
    main = app.window(re.compile(r"(?i)^tools\.zip - Arvok$"))
    journey.wait_for(app, "the copy is made", lambda: same(os.path.join(copies, "tools.zip"), keep))
    if not os.path.isfile(archive):
        raise JourneyFailure("Copy Archive removed the archive")

    to_folder(app, "Move Archive", moved)
    main = app.window(re.compile(r"(?i)^tools\.zip - Arvok$"))
    journey.wait_for(app, "the old file is gone after the move", lambda: not os.path.exists(archive))
    if not same(os.path.join(moved, "tools.zip"), keep):
        raise JourneyFailure("the moved archive differs from the original")
    # The window lists the moved archive: Extract works on it.
    main.find(("table", "tree", "list", "tree table"), "File List").find(
        ("table cell", "tree item", "list item"), re.compile(r"(?i)^readme\.txt$"))

    app.menu("File", "Rename Archive")
    ren = app.window("Rename Archive")
    ren.entry(re.compile("^To")).type("tools2")
    ren.button("OK").press()
    app.wait_closed(ren)
    main = app.window(re.compile(r"(?i)^tools2\.zip - Arvok$"))
    renamed = os.path.join(moved, "tools2.zip")
    if os.path.exists(os.path.join(moved, "tools.zip")) or not filecmp.cmp(renamed, keep, shallow=False):
        raise JourneyFailure("the rename left %r" % sorted(os.listdir(moved)))

    app.menu("File", "Delete Archive")
    text = app.answer("Yes", title="Arvok")
    if "Delete " + renamed not in text:
        raise JourneyFailure("the delete question does not name the archive: %r" % text)
    main = app.window("Arvok")
    journey.wait_for(app, "the deleted archive leaves its folder", lambda: not os.path.exists(renamed))
    # Deleted to the trash, undoably: the file is there with its contents.
    trash = os.path.join(os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share"), "Trash")
    found = glob.glob(os.path.join(trash, "files", "tools2*.zip"))
    if len(found) != 1 or not filecmp.cmp(found[0], keep, shallow=False):
        raise JourneyFailure("the deleted archive is not in the trash: %r" % found)
    # The recent list no longer offers the paths that went away.
    offered = [m.name for m in main.find_all("menu item", None, showing_only=False)]
    for gone in (archive, os.path.join(moved, "tools.zip"), renamed):
        if any(gone in (n or "") for n in offered):
            raise JourneyFailure("the recent list still offers %s" % gone)
    app.check()
    app.quit()
