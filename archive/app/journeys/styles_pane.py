"""The two display styles and the side pane's pages. Explorer style: the
Archive Folders page chooses the folder the list shows and Back returns;
the File Browser page opens another archive of the folder by double-click;
the History page opens the first again; None hides the pane. Classic
style: every file of the archive is a row, folders are none."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

CELLS = ("table cell", "tree item", "list item")
STYLES = re.compile(r"(?i)^styles\.zip - Arvok$")
OTHER = re.compile(r"(?i)^other\.zip - Arvok$")


def listed(main):
    """The names the archive list shows (lower case, sorted)."""
    view = main.find(("table", "tree", "list", "tree table"), "File List")
    return sorted(c.name.lower() for c in view.find_all(CELLS, re.compile(r"(?i)^(docs|sub|\w+\.txt)$")))


def explorer_bar(app, main, page):
    app.menu("View", "Explorer Bar", page, window=main)
    return app.window(main.name)


with journey.Journey() as j:
    here = j.folder("in")
    archive = os.path.join(here, "styles.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("top.txt", "top\n")
        z.writestr("docs/a.txt", "a\n")
        z.writestr("docs/sub/b.txt", "b\n")
    with zipfile.ZipFile(os.path.join(here, "other.zip"), "w") as z:
        z.writestr("other.txt", "other\n")

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(STYLES)
    app.menu("View", "Details", window=main)
    main = app.window(STYLES)
    journey.wait_for(app, "the root lists Docs and top.txt", lambda: listed(main) == ["docs", "top.txt"])

    main = explorer_bar(app, main, "Archive Folders")
    tree = main.find("tree", "Folders")
    tree.find(("tree item", "table cell"), "Docs").click()
    journey.wait_for(app, "the Docs folder lists a.txt and Sub", lambda: listed(main) == ["a.txt", "sub"])
    if not main.find_all("label", re.compile(r"^Styles[\\/]Docs$")):
        raise JourneyFailure("the header does not name the folder")
    app.menu("Edit", "Back", window=main)
    main = app.window(STYLES)
    journey.wait_for(app, "Back returns to the root", lambda: listed(main) == ["docs", "top.txt"])

    main = explorer_bar(app, main, "File Browser")
    browser = main.find("list", "File Browser")
    journey.wait_for(app, "the file browser shows the archive's folder",
                     lambda: browser.find_all(CELLS, "other.zip"))
    browser.find(CELLS, "other.zip").click(double=True)
    main = app.window(OTHER)

    main = explorer_bar(app, main, "History")
    history = main.find(("table", "tree", "list", "tree table"), "History")
    journey.wait_for(app, "the history lists both archives", lambda: len(
        history.find_all(CELLS, re.compile(r"(?i)^\s*(styles|other)\.zip$"))) == 2)
    history.find(CELLS, re.compile(r"(?i)^\s*styles\.zip$")).click(double=True)
    main = app.window(STYLES)

    main = explorer_bar(app, main, "None")
    journey.wait_for(app, "None hides the side pane", lambda: not main.find_all(
        ("table", "tree", "list", "tree table"), re.compile("^(History|Folders|File Browser)$")))

    app.menu("Tools", "Customize")
    cust = app.window("Customize")
    cust.find("radio button", re.compile("^Classic")).check()
    app.close(cust, "OK")
    main = app.window(STYLES)
    journey.wait_for(app, "the classic style lists every file and no folder",
                     lambda: listed(main) == ["a.txt", "b.txt", "top.txt"])
    app.check()
    app.quit()
