"""Tools > Customize: the classic style, full-row selection, no archive
header and a window of its own for each archive are chosen and confirmed;
the main window follows at once, the settings store holds them, and after
a restart the window and the dialog show them still."""
import os
import re
import sqlite3
import struct
import zipfile

import journey
from journey import JourneyFailure

MAIN = re.compile(r"(?i)^notes\.zip - Arvok$")
CHOICES = ("Highlight the full row", "Classic", "Open each archive in its own window")


def stored(name):
    """A number the program stored under this value name (any key)."""
    db = sqlite3.connect("file:%s?mode=ro" % os.environ["SUITE_REGISTRY"], uri=True)
    try:
        rows = db.execute("SELECT data FROM vals WHERE name = ?", (name,)).fetchall()
    finally:
        db.close()
    if len(rows) != 1:
        raise JourneyFailure("the settings store holds %d values %r" % (len(rows), name))
    return struct.unpack("<i", bytes(rows[0][0])[:4])[0]


def header_shown(main):
    return bool(main.find_all("label", "Notes"))


def items_in_folders(main):
    """The folder rows the list shows (the explorer style lists Docs)."""
    return main.find(("table", "tree", "list", "tree table"), "File List").find_all(
        ("table cell", "tree item", "list item"), re.compile("(?i)^docs$"))


with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "notes.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("todo.txt", "todo\n")
        z.writestr("docs/a.txt", "a\n")

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(MAIN)
    app.menu("View", "Details", window=main)
    main = app.window(MAIN)
    if not header_shown(main) or not items_in_folders(main):
        raise JourneyFailure("a fresh profile shows no header or no folder rows")

    app.menu("Tools", "Customize")
    cust = app.window("Customize")
    cust.find("check box", "Show Archive File Header").check(False)
    for c in CHOICES[:2]:
        cust.find("radio button", re.compile("^" + c)).check()
    cust.find("page tab", "System").click()
    cust.find("radio button", re.compile("^" + CHOICES[2])).check()
    app.close(cust, "OK", then=main)
    main = app.window(MAIN)
    journey.wait_for(app, "the header is hidden and the folder rows gone",
                     lambda: not header_shown(main) and not items_in_folders(main))
    for name, want in (("ClassicStyle", 1), ("FileHeader", 0), ("ReuseWindows", 0)):
        if stored(name) != want:
            raise JourneyFailure("%s is stored as %d, not %d" % (name, stored(name), want))
    app.quit()

    app = j.start([archive])
    main = app.window(MAIN)
    journey.wait_for(app, "the restarted window keeps the classic style and no header",
                     lambda: not header_shown(main) and not items_in_folders(main))
    app.menu("Tools", "Customize")
    cust = app.window("Customize")
    if cust.find("check box", "Show Archive File Header").checked:
        raise JourneyFailure("the header box is ticked again after the restart")
    for c in CHOICES[:2]:
        if not cust.find("radio button", re.compile("^" + c)).checked:
            raise JourneyFailure("%r is no longer chosen after the restart" % c)
    cust.find("page tab", "System").click()
    if not cust.find("radio button", re.compile("^" + CHOICES[2])).checked:
        raise JourneyFailure("%r is no longer chosen after the restart" % CHOICES[2])
    app.close(cust, "Cancel", then=main)
    app.quit()
