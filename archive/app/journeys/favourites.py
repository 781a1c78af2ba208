"""Favourites: a folder is added in Organize Favorites, and the Favorite
Search, pointed at a test folder, finds the folders there that hold
archives, one of which is ticked and added too; both are stored. The
Favorites menu then opens an archive two levels below the first favourite.
Removing that favourite again leaves the store and the menu with the other
one alone."""
import os
import re
import sqlite3
import zipfile

import journey
from journey import JourneyFailure


def make_zip(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("in-%s.txt" % os.path.basename(path), "x\n")


def favourites():
    """The favourite folders in the settings store, Item_0 on, in order."""
    db = sqlite3.connect("file:%s?mode=ro" % os.environ["SUITE_REGISTRY"], uri=True)
    try:
        key = db.execute("SELECT id FROM keys WHERE fold = 'favorites'").fetchall()
        rows = db.execute("SELECT name, data FROM vals WHERE key = ?", (key[0][0],)).fetchall() if key else []
    finally:
        db.close()
    items = {}
    for name, data in rows:
        data = bytes(data)
        text = data.decode("utf-16-le") if b"\0" in data else data.decode()
        items[name] = text.rstrip("\0")
    out = []
    while "Item_%d" % len(out) in items:
        out.append(items["Item_%d" % len(out)])
    return out


def rows(listed):
    """The texts of a list's rows; None while a row goes away under the
    reading (the list is being refilled)."""
    try:
        return listed.items()
    except Exception as e:
        if journey._gone(e):
            return None
        raise


def pick_in_tree(app, tree, name):
    """Types a folder's name into a folder tree, as a person picks it."""
    tree.focus()
    app.type(name)
    journey.wait_for(app, "%s is chosen in the tree" % name, lambda: name in tree.selected_in_sight())


def open_favourite(app, main, *path):
    """Opens a favourite through the Favorites menu, one level at a time:
    each submenu lists its folder when it opens."""
    for depth in range(len(path)):
        app.menu("Favorites", *path[:depth], window=main)
        journey.wait_for(app, "the menu lists %s" % path[depth],
                         lambda: main.find_all("menu item", path[depth], showing_only=False))
    app.menu("Favorites", *path, window=main)


def organize(app, main):
    app.menu("Favorites", "Organize Favorites", window=main)
    return app.window("Organize Favorites")


with journey.Journey() as j:
    # The folder tree of Organize Favorites lists every level on the way.
    root = j.quiet_folder("disk")
    favs = os.path.join(root, "favs")
    make_zip(os.path.join(favs, "top.zip"))
    make_zip(os.path.join(favs, "sub", "deep.zip"))
    search = os.path.join(root, "search")
    make_zip(os.path.join(search, "alpha", "one.zip"))
    make_zip(os.path.join(search, "gamma", "two.zip"))
    os.makedirs(os.path.join(search, "beta"))

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([os.path.join(favs, "top.zip")])
    main = app.window(re.compile(r"(?i)^top\.zip - Arvok$"))

    dlg = organize(app, main)
    pick_in_tree(app, dlg.find("tree", re.compile("^Select a folder")), "favs")
    dlg.button(re.compile("^Add")).press()
    listed = dlg.find("list", re.compile("^Current Favorite Folders"))
    journey.wait_for(app, "the folder is listed as a favourite", lambda: rows(listed) == [favs])

    dlg.button("Search").press()
    srch = app.window("Favorite Search")
    srch.find("radio button", re.compile("^Search Disk")).check()
    # The disk box (the dialog's one combo box) takes a typed folder.
    srch.find("combo box", None).find("text", None).set_text(search)
    srch.button("Find Now").press()
    journey.wait_for(app, "the search counts two folders",
                     lambda: srch.find_all(("label", "status bar"), re.compile(r"^\s*Folders Found: 2$")))
    results = srch.find(("tree", "table", "tree table"), "Folders Found")
    got = sorted(r for r in results.items() if r.startswith("/"))
    if got != [os.path.join(search, "alpha"), os.path.join(search, "gamma")]:
        raise JourneyFailure("the search found %r" % results.items())
    results.find(("table cell", "tree item"), os.path.join(search, "gamma")).click()
    app.key("space")
    srch.button("OK").press()
    app.wait_closed(srch)
    dlg = app.window("Organize Favorites")
    journey.wait_for(app, "the ticked folder is added",
                     lambda: rows(listed) == [favs, os.path.join(search, "gamma")])
    dlg.button("OK").press()
    app.wait_closed(dlg)
    main = app.window(re.compile(r"(?i)^top\.zip - Arvok$"))
    if favourites() != [favs, os.path.join(search, "gamma")]:
        raise JourneyFailure("the store holds %r" % favourites())

    # An archive two levels below a favourite, opened from the menu.
    open_favourite(app, main, "favs", "sub", "deep")
    main = app.window(re.compile(r"(?i)^deep\.zip - Arvok$"))

    dlg = organize(app, main)
    listed = dlg.find("list", re.compile("^Current Favorite Folders"))
    listed.find("list item", favs).click(within=listed)
    dlg.button(re.compile("Remove$")).press()
    journey.wait_for(app, "the favourite is removed", lambda: rows(listed) == [os.path.join(search, "gamma")])
    dlg.button("OK").press()
    app.wait_closed(dlg)
    main = app.window(re.compile(r"(?i)^deep\.zip - Arvok$"))
    if favourites() != [os.path.join(search, "gamma")]:
        raise JourneyFailure("after the removal the store holds %r" % favourites())
    open_favourite(app, main, "gamma", "two")
    main = app.window(re.compile(r"(?i)^two\.zip - Arvok$"))
    if main.find_all("menu item", "favs", showing_only=False):
        raise JourneyFailure("the removed favourite is still in the menu")
    app.check()
    app.quit()
