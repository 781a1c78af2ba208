"""Every command of the configuration window pressed once, as a person
presses them: the popup menu's items through its access keys (their
shortcuts where two items share a key), the buttons with the mouse. Each
window they open (Browse for Folder, also down to a folder 24 levels
below Home, Options, About, the export's Save,
the help and homepage errors) is used and closed, and the main window is
usable after each. Help, the homepage and the About box's address go to
the desktop's opener: what it is handed is checked, and when it fails,
the box that says so. Where the user cancelled, the store is read back
unchanged."""
import os
import re

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"
# The tree's state each time a folder is made current, on standard error.
TREE_LOG = {"QT_LOGGING_RULES": "vantroc.tree.debug=true"}
HOMEPAGE = "https://drevik.example.org/vantro/"


def back(app, main):
    """The main window has the keyboard focus back once a dialog over it
    closed: there is no window manager here to give it back, so the program
    does, in its own eyes and the X server's."""
    wait_for(app, "the main window active again, with the X focus",
             lambda: main.active and app._x_focus() in app._x_windows(main))
    app.check()


def popup(app, tree, *keys):
    """The tree's popup menu (the Menu key), an item chosen by its access
    key; the keyboard focus is in the tree (on an item once one is picked)."""
    app.key("Menu")
    app.key(*keys)


def browse(app, main, name, ok=True):
    """Browse for Folder: the folder chosen with the keys, then OK or Cancel."""
    dlg = app.window("Browse for Folder")
    folders = dlg.find("tree", "Folders")
    folders.focus()
    shown = sorted((d for d in os.listdir(HOME) if not d.startswith(".") and os.path.isdir(os.path.join(HOME, d))),
                   key=str.lower)
    app.key("Home", "Left", "Right", *(["Down"] * (shown.index(name) + 1)))
    wait_for(app, "the status line shows " + name,
             lambda: dlg.find("text", "Status").text.endswith("/" + name))
    app.close(dlg, "OK" if ok else "Cancel", then=main)
    back(app, main)


def browse_down(app, main, deep):
    """Browse for Folder down to a folder many levels below Home with Right
    alone (each folder holds one, its name its own): the first press opens
    the current folder, the second moves into its folder; the status line
    (its path shortened in the middle) follows the way down and never
    empties. Then OK."""
    dlg = app.window("Browse for Folder")
    dlg.find("tree", "Folders").focus()
    names = deep[len(HOME) + 1:].split("/")
    shown = sorted((d for d in os.listdir(HOME) if not d.startswith(".") and os.path.isdir(os.path.join(HOME, d))),
                   key=str.lower)
    app.key("Home", "Left", "Right", *(["Down"] * (shown.index(names[0]) + 1)))
    status = dlg.find("text", "Status")
    for below, name in enumerate(names, 1):
        if below > 1:
            app.key("Right", "Right")
        wait_for(app, "the status line shows %s, %d below Home" % (name, below),
                 lambda: status.text.endswith("/" + name))
    app.close(dlg, "OK", then=main)
    back(app, main)


def error_box(app, main, want):
    text = app.answer("OK", "Error")
    if want not in text:
        raise JourneyFailure("the error reads %r" % text)
    back(app, main)


with journey.Journey() as j:
    for name in ("Alpha", "Bravo"):
        os.makedirs(os.path.join(HOME, name), exist_ok=True)
    alpha, bravo = (os.path.join(HOME, n) for n in ("Alpha", "Bravo"))
    deep = os.path.join(HOME, "Deep", *("level%d" % n for n in range(2, 25)))
    os.makedirs(deep)
    child = j.program("platform_registry_child")
    j.run([child, "write", TREE_KEY + r"\Settings", "MenuCaption", "&Keep"])

    app = j.start(env=TREE_LOG)
    main = app.window("Configure Vantro")
    tree = main.find("tree", "Folder list")

    # Add Group (popup, G), then Add Directory twice: cancelled, then Alpha.
    tree.focus()
    popup(app, tree, "g")
    app.type("Work")
    app.key("Return")
    wait_for(app, "the group Work", lambda: "Work" in tree.items())
    tree.pick("Work")
    app.key("ctrl+d")  # Add &Directory shares D with &Delete
    browse(app, main, "Bravo", ok=False)
    if bravo in tree.items():
        raise JourneyFailure("a cancelled Browse for Folder added the folder")
    tree.pick("Work")
    app.key("ctrl+d")
    browse(app, main, "Alpha")
    tree.pick("Work")
    app.key("ctrl+d")
    browse(app, main, "Bravo")
    wait_for(app, "Alpha and Bravo in Work", lambda: {alpha, bravo} <= set(tree.items()))
    # A folder 24 levels below Home, reached by the keys at the dialog's
    # own size, is the one added.
    tree.pick("Work")
    app.key("ctrl+d")
    browse_down(app, main, deep)
    wait_for(app, "the deep folder in Work", lambda: deep in tree.items())

    # Rename (popup, R) and Move to Root (popup, M).
    tree.pick("Work")
    popup(app, tree, "r")
    app.type("Jobs")
    app.key("Return")
    wait_for(app, "Work renamed", lambda: "Jobs" in tree.items() and "Work" not in tree.items())
    tree.pick(alpha)
    popup(app, tree, "m")
    app.check()

    # Collapse (Ctrl+Left: C&ollapse shares O with H&omepage), Expand (popup, X).
    app.key("ctrl+Left")
    wait_for(app, "the groups closed", lambda: bravo not in tree.items())
    popup(app, tree, "x")
    wait_for(app, "the groups open", lambda: bravo in tree.items())

    # Apply: the store holds Alpha at the root and Bravo in Jobs.
    main.button("Apply").press()
    wait_for(app, "Apply greyed out after the save", lambda: not main.button("Apply").sensitive)
    j.run([child, "check", TREE_KEY + r"\Folders", alpha, ""])
    j.run([child, "check", TREE_KEY + r"\Folders\Jobs", bravo, ""])
    j.run([child, "check", TREE_KEY + r"\Folders\Jobs", deep, ""])

    # Options: a new caption typed, then Cancel; then opened again and left
    # with OK unchanged.
    main.button("Options").press()
    opts = app.window("Options")
    opts.entry("Menu caption").type("&Changed")
    app.close(opts, "Cancel", then=main)
    back(app, main)
    if main.button("Apply").sensitive:
        raise JourneyFailure("a cancelled Options window left a change to apply")
    main.button("Options").press()
    opts = app.window("Options")
    if opts.entry("Menu caption").text != "&Keep":
        raise JourneyFailure("Options shows the cancelled caption %r" % opts.entry("Menu caption").text)
    app.close(opts, "OK", then=main)
    back(app, main)
    j.run([child, "check", TREE_KEY + r"\Settings", "MenuCaption", "&Keep"])

    # Help Contents (popup, H) and Go to Homepage (popup, O twice and Enter)
    # hand the help file and the homepage to the desktop's opener.
    help_page = "file://" + os.path.join(os.path.dirname(j.program()), "vantro.html")
    popup(app, tree, "h")
    if j.wait_opened(app, 1) != help_page:
        raise JourneyFailure("help handed over %r" % j.opened())
    app.check()
    popup(app, tree, "o", "o", "Return")
    if j.wait_opened(app, 2) != HOMEPAGE:
        raise JourneyFailure("the homepage handed over %r" % j.opened())
    back(app, main)
    # When nothing opens them, each says so in a box that closes.
    j.opener_fails()
    popup(app, tree, "h")
    error_box(app, main, "No program to show the help file")
    popup(app, tree, "o", "o", "Return")
    error_box(app, main, "Failed to connect to " + HOMEPAGE)
    if len(j.opened()) != 4:
        raise JourneyFailure("the opener was called %r" % j.opened())

    # About (popup, B): its address opens the homepage, or says it cannot;
    # then closed with its OK.
    popup(app, tree, "b")
    about = app.window("About")
    about.find("tree", "File versions")
    about.find("label", HOMEPAGE).click()
    text = app.answer("OK", "Error")
    if not text.startswith("Failed to connect to " + HOMEPAGE):
        raise JourneyFailure("the address's error reads %r" % text)
    app.window("About")
    j.opener_fails(False)
    about.find("label", HOMEPAGE).click()
    if j.wait_opened(app, 6) != HOMEPAGE:
        raise JourneyFailure("the About box handed over %r" % j.opened())
    app.close(about, "OK", then=main)
    back(app, main)

    # Save Settings to File (popup, S): cancelled (no file), then saved.
    out = os.path.join(j.folder("export"), "list.reg")
    popup(app, tree, "s")
    save = app.window("Export settings to file")
    app.close(save, then=main)
    back(app, main)
    if os.path.exists(out):
        raise JourneyFailure("a cancelled export wrote the file")
    popup(app, tree, "s")
    save = app.window("Export settings to file")
    save.entry(re.compile("^File name")).type(out)
    app.key("Return")
    app.wait_closed(save)  # the box that says it is saved comes after
    app.answer("OK")
    back(app, main)
    with open(out, "rb") as f:
        exported = f.read().decode("latin-1")
    if "\\Folders\\Jobs]" not in exported or '"MenuCaption"="&Keep"' not in exported:
        raise JourneyFailure("the export reads:\n%s" % exported)

    # Delete (Del) on the group, after its question; then Cancel: the
    # store keeps the group.
    tree.pick("Jobs")
    app.key("Delete")
    app.answer("Yes", "Warning")
    wait_for(app, "Jobs gone", lambda: "Jobs" not in tree.items())
    main.button("Cancel").press(ending=True)
    if app.wait_exit() != 0:
        raise JourneyFailure("Cancel ended the program with a failure")
    j.run([child, "check", TREE_KEY + r"\Folders\Jobs", bravo, ""])

    # Started again: the list as applied; OK ends it and keeps the store.
    app = j.start(env=TREE_LOG)
    main = app.window("Configure Vantro")
    tree = main.find("tree", "Folder list")
    tree.focus()
    app.key("ctrl+Right")
    wait_for(app, "the list as applied", lambda: {"Jobs", alpha, bravo} <= set(tree.items()))
    main.button("OK").press(ending=True)
    if app.wait_exit() != 0:
        raise JourneyFailure("OK ended the program with a failure")
    j.run([child, "check", TREE_KEY + r"\Folders\Jobs", bravo, ""])
    j.run([child, "check", TREE_KEY + r"\Settings", "MenuCaption", "&Keep"])
