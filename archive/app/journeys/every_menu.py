"""Every item of the main window's menus, in both display styles: each is
chosen, the window it opens must be in front, enabled and take the keys,
and close again with Escape, leaving the main window usable. What the
items hand to the desktop (help, web page, mail) is caught by the journey
layer's stand-in openers; when they fail, each item says so. The items
that need a selected file are chosen with one."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

# The window each item opens (None: it opens none).
OPENS = {
    ("File", "New Archive"): "New Archive",
    ("File", "Open Archive"): "Open Archive",
    ("File", "Move Archive"): "Browse for Folder",
    ("File", "Copy Archive"): "Browse for Folder",
    ("File", "Rename Archive"): "Rename Archive",
    ("File", "Delete Archive"): "Arvok",
    ("File", "Create Shortcut"): "Browse for Folder",
    ("File", "Properties", "Archive"): "Demo.zip Properties",
    ("File", "Properties", "File"): "Readme.txt Properties",
    ("Edit", "Add"): "Add files",
    ("Edit", "Open with"): re.compile("^Open [Ww]ith"),
    ("Edit", "View"): re.compile("(?i)readme\\.txt"),
    ("Edit", "Extract"): "Extract Files",
    ("Edit", "Delete"): "Delete",
    ("Edit", "Find Files"): "Find Files",
    ("Tools", "Test"): "Test Results",
    ("Tools", "Create Self-Extractor"): "Arvok Self-Extractor",
    ("Tools", "Customize"): "Customize",
    ("Tools", "Checkout"): "Checkout",
    ("Tools", "Virus Scan"): "Arvok",
    ("Favorites", "Organize Favorites"): "Organize Favorites",
    ("Help", "License Agreement"): "License Agreement",
    ("Help", "About Arvok"): "About Arvok",
}
# Chosen last, in this order: they need a selected file, or end the archive.
LAST = [("Edit", "Open"), ("Edit", "Open with"), ("Edit", "View"), ("File", "Properties", "File"),
        ("File", "Close Archive")]
# Never chosen: Exit ends the program (the journey's end); the recent list
# is chosen by its own step, as is Back (it needs a folder of the archive
# selected, in the style that shows folders); Convert and Install need
# other archives.
NEVER = {("File", "Exit"), ("Tools", "Convert to Zip File"), ("Tools", "Install"), ("Edit", "Back")}
MAIN = re.compile(r"(?i)^demo\.zip - Arvok$")


def norm(path):
    return tuple(journey._norm(p) for p in path)


def leaves(node, path=()):
    out = []
    for c in node.children():
        if c.role == "separator":
            continue
        if c.app._call(lambda: c.acc.childCount) > 0:
            for k in c.children():
                out += leaves(k, path + (c.name,))
        else:
            out.append(norm(path + (c.name,)))
    return out


def takes_keys(app, w):
    """Some control of the window has the keyboard focus."""
    def focused():
        return any(c._state(journey.pyatspi.STATE_FOCUSED) for c in w.find_all(None, None))
    journey.wait_for(app, "a control of %r takes the keys" % w.name, focused)


def choose(app, path, main):
    app.menu(*path, window=main)
    want = OPENS.get(path)
    if want is None:
        app.check()
        return app.window(MAIN)
    w = app.window(want)
    takes_keys(app, w)
    app.close(w)
    return app.window(MAIN)


def walk(j, app, opened, style):
    main = app.window(MAIN)
    items = [p for p in leaves(main.find("menu bar", None)) if p not in NEVER and p[:2] != ("File", "Reopen")]
    missing = [p for p in OPENS if p not in items]
    if missing:
        raise JourneyFailure("%s style: no menu items %r" % (style, missing))
    for path in [p for p in items if p not in LAST]:
        main = choose(app, path, main)
    # A file selected: the items that act on it.
    main.find("menu bar", None)
    app.menu("View", "Details", window=main)
    main = app.window(MAIN)
    view = main.find(("tree", "table", "list", "tree table"), "File List")
    view.find("table cell", re.compile("(?i)^readme\\.txt$")).click()
    for path in LAST[:-1]:
        main = choose(app, path, main)
    if style == "explorer":
        app.menu("View", "Explorer Bar", "Archive Folders", window=main)
        main = app.window(MAIN)
        main.find("tree", "Folders").find(("tree item", "table cell"), re.compile("(?i)^docs$")).click()
        journey.wait_for(app, "Back is enabled", lambda: main.find_all("menu item", "Back", showing_only=False)[0].sensitive)
        main = choose(app, ("Edit", "Back"), main)
    # The recent list reopens what was closed.
    app.menu("File", "Close Archive", window=main)
    main = app.window("Arvok")
    app.menu("File", "Reopen", re.compile(re.escape(os.path.basename(opened[0]))), window=main)
    return app.window(MAIN)


with journey.Journey() as j:
    src = j.folder("in")
    archive = os.path.join(src, "demo.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "hello\n" * 20)
        z.writestr("docs/a.txt", "alpha\n" * 100)
    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    walk(j, app, [archive], "explorer")

    # The other style, set in Customize.
    app.menu("Tools", "Customize")
    cust = app.window("Customize")
    cust.find("radio button", re.compile("^Classic")).check()
    app.close(cust, "OK")
    walk(j, app, [archive], "classic")

    # When nothing opens what the Help items hand over, each says so.
    j.opener_fails()
    for item, says in (("Help Topics", "Cannot locate helpfile."),
                       ("Arvok on the Web", "Unable to launch default browser"),
                       ("Mail the Author", "Unable to launch Mail client")):
        app.menu("Help", item, window=app.window(MAIN))
        text = app.answer("OK")
        if text != says:
            raise JourneyFailure("Help > %s without an opener says %r" % (item, text))
        app.check()
    j.opener_fails(False)
    app.quit()

    handed = "\n".join(["xdg-open " + a for a in j.opened("xdg-open")] +
                       ["xdg-email " + a for a in j.opened("xdg-email")])
    for want in (r"xdg-open file://\S+\.html", r"xdg-open https?://", r"xdg-open mailto:",
                 r"xdg-email .*--attach \S*demo\.zip", r"xdg-open \S*readme\.txt"):
        # Both styles, and the Help items once more (failing).
        least = 3 if re.search(r"html|https|mailto", want) else 2
        if len(re.findall(want, handed)) < least:
            raise JourneyFailure("not handed on as often as chosen: %r\n%s" % (want, handed))
    if not os.path.isfile(archive):
        raise JourneyFailure("the archive is gone")
