"""The folder list made as a person makes it: two groups and five folders
added through the folder dialog, a group renamed, a folder dragged to the
other group, one deleted, the options set, Apply, Cancel; the program
started again shows the list; it is exported and the file read back; the
store holds what the window showed."""
import os
import re

import pyatspi

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
FOLDERS = ["Alpha", "Bravo", "Charlie", "Delta", "Echo"]
LONG = "Zulu" + " with a name as long as a disk allows" * 6  # 226 bytes: a row far wider than the tree
ITEM = ("tree item", "table cell")  # as Qt names a tree's items
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"
# The tree's state each time a folder is made current, on standard error.
TREE_LOG = {"QT_LOGGING_RULES": "vantroc.tree.debug=true"}


def add_folder(app, main, tree, group, name):
    """Ctrl+D on the group, then the folder dialog's tree with the keys:
    Home, its branch opened, down to the folder."""
    tree.pick(group)
    app.key("ctrl+d")
    dlg = app.window("Browse for Folder")
    folders = dlg.find("tree", "Folders")
    folders.focus()
    shown = sorted((d for d in os.listdir(HOME) if not d.startswith(".") and os.path.isdir(os.path.join(HOME, d))),
                   key=str.lower)
    app.key("Home", "Left", "Right", *(["Down"] * (shown.index(name) + 1)))
    wait_for(app, "the status line shows " + name,
             lambda: dlg.find("text", "Status").text.endswith("/" + name))
    app.close(dlg, "OK", then=main)


def extents(app, element):
    return app._call(lambda: element.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def drag(app, source, target):
    """A drag with the mouse, as a person drags: press, move in steps, release."""
    sx, sy, sw, sh = extents(app, source)
    tx, ty, tw, th = extents(app, target)
    app.xdotool("mousemove", "--sync", str(sx + sw // 2), str(sy + sh // 2))
    app.xdotool("mousedown", "1")
    for k in range(1, 9):
        x = sx + sw // 2 + (tx + tw // 2 - sx - sw // 2) * k // 8
        y = sy + sh // 2 + (ty + th // 2 - sy - sh // 2) * k // 8
        app.xdotool("mousemove", "--sync", str(x), str(y))
    app.xdotool("mouseup", "1")


with journey.Journey() as j:
    for name in FOLDERS + [LONG]:
        os.makedirs(os.path.join(HOME, name), exist_ok=True)
    path = {n: os.path.join(HOME, n) for n in FOLDERS}

    app = j.start(env=TREE_LOG)
    main = app.window("Configure Vantro")
    tree = main.find("tree", "Folder list")
    tree.focus()
    for group in ("Work", "Play"):
        app.key("ctrl+g")
        app.type(group)
        app.key("Return")
        wait_for(app, "the group " + group, lambda: group in tree.items())
    for group, names in (("Work", FOLDERS[:3]), ("Play", FOLDERS[3:])):
        for n in names:
            add_folder(app, main, tree, group, n)
    wait_for(app, "five folders in the tree", lambda: all(path[n] in tree.items() for n in FOLDERS))

    # A folder whose path is far wider than the tree is picked with a
    # click on the part of its row in sight, and deleted again.
    add_folder(app, main, tree, "Work", LONG)  # it is the current row then
    tree.pick("Work")
    tree.pick(os.path.join(HOME, LONG))
    app.key("Delete")
    app.answer("Yes", "Warning")
    wait_for(app, "the long folder gone", lambda: os.path.join(HOME, LONG) not in tree.items())

    # Rename Play (F2 edits a group's name in place).
    tree.pick("Play")
    app.key("F2")
    app.type("Games")
    app.key("Return")
    wait_for(app, "the group renamed", lambda: "Games" in tree.items() and "Play" not in tree.items())

    # Alpha deleted, after the question.
    tree.pick(path["Alpha"])
    app.key("Delete")
    text = app.answer("Yes", "Warning")
    if "Alpha" not in text:
        raise JourneyFailure("the question names another folder: %r" % text)
    wait_for(app, "Alpha gone", lambda: path["Alpha"] not in tree.items())

    # Charlie dragged from Work onto Games.
    drag(app, tree.find(ITEM, path["Charlie"]), tree.find(ITEM, "Games"))
    app.check()

    # Options: folders are copied by default, another caption.
    main.button("Options").press()
    opts = app.window("Options")
    opts.find("check box", "Move by default").check(False)
    opts.entry("Menu caption").type("&Folders")
    app.close(opts, "OK", then=main)
    main.button("Apply").press()
    wait_for(app, "Apply greyed out after the save", lambda: not main.button("Apply").sensitive)
    main.button("Cancel").press(ending=True)  # the last window: the program ends
    if app.wait_exit() != 0:
        raise JourneyFailure("Cancel ended the program with a failure")

    # Started again: the list as it was left.
    app = j.start(env=TREE_LOG)
    main = app.window("Configure Vantro")
    tree = main.find("tree", "Folder list")
    tree.focus()
    app.key("ctrl+Right")  # Expand Groups
    wait_for(app, "the groups open", lambda: len(tree.items()) > 2)
    items = tree.items()
    for want in ("Work", "Games", path["Bravo"], path["Charlie"], path["Delta"], path["Echo"]):
        if want not in items:
            raise JourneyFailure("after a restart the tree lacks %r: %r" % (want, items))
    if path["Alpha"] in items:
        raise JourneyFailure("the deleted folder came back")

    # Export, and the file read back.
    tree.focus()
    app.key("ctrl+s")
    save = app.window("Export settings to file")
    out = os.path.join(j.folder("export"), "list.reg")
    save.entry(re.compile("^File name")).type(out)
    app.key("Return")
    app.answer("OK")
    with open(out, "rb") as f:
        exported = f.read().decode("latin-1")
    if not exported.startswith("REGEDIT4\r\n"):
        raise JourneyFailure("the export starts %r" % exported[:20])
    for want in ("\\Folders\\Work]", "\\Folders\\Games]", '"MenuCaption"="&Folders"', '"MoveByDefault"=dword:00000000'):
        if want not in exported:
            raise JourneyFailure("the export lacks %r:\n%s" % (want, exported))
    work = exported.split("\\Folders\\Work]")[1].split("[")[0]
    games = exported.split("\\Folders\\Games]")[1].split("[")[0]
    if path["Bravo"] not in work or path["Charlie"] in work or path["Alpha"] in work:
        raise JourneyFailure("Work holds:\n%s" % work)
    for n in ("Charlie", "Delta", "Echo"):
        if path[n] not in games:
            raise JourneyFailure("Games lacks %s:\n%s" % (n, games))
    main.button("OK").press(ending=True)
    if app.wait_exit() != 0:
        raise JourneyFailure("OK ended the program with a failure")

    # The store itself, read by another program.
    check = j.program("platform_registry_child")
    j.run([check, "check", TREE_KEY + r"\Folders\Work", path["Bravo"], ""])
    j.run([check, "check", TREE_KEY + r"\Folders\Games", path["Charlie"], "", path["Delta"], "", path["Echo"], ""])
    j.run([check, "check", TREE_KEY + r"\Settings", "MenuCaption", "&Folders"])
