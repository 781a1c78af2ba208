"""Edit > Find Files with the mask *.txt: the main list shows the matching
entries of every folder (with the folder each is in) under the header
"Search Results", and the dialog counts them; one of the results is
viewed, its text equal to unzip's extraction; Close returns to the folder
view."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

MAIN = re.compile(r"(?i)^found\.zip - Arvok$")
CELLS = ("table cell", "tree item", "list item")
FOUND = ["a.txt", "b.txt", "readme.txt"]


def names(main):
    cells = main.find(("table", "tree", "list", "tree table"), "File List").find_all(CELLS, None)
    return sorted(c.name.lower() for c in cells if re.match(r"^\w+\.\w+$", c.name or ""))


with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "found.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "read me\n")
        z.writestr("picture.png", b"\x89PNG not really")
        z.writestr("docs/a.txt", "alpha\n" * 30)
        z.writestr("docs/c.bin", bytes(range(200)))
        z.writestr("docs/deep/b.txt", "".join("bravo %d\n" % i for i in range(100)))
    want = j.folder("unzip")
    j.run(["unzip", "-q", archive, "-d", want], timeout=60)

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(MAIN)
    app.menu("View", "Details", window=main)
    main = app.window(MAIN)

    app.menu("Edit", "Find Files", window=main)
    find = app.window("Find Files")
    find.entry(re.compile("^Named")).type("*.txt")
    find.button("Find Now").press()
    journey.wait_for(app, "the dialog counts the results",
                     lambda: find.find_all(("label", "status bar", "text"), re.compile("^3 file\\(s\\) found")))
    journey.wait_for(app, "the main list shows every .txt entry", lambda: names(main) == FOUND)
    if not main.find_all("label", "Search Results"):
        raise JourneyFailure("the header does not read Search Results")
    folders = [c.name for c in main.find(("table", "tree", "list", "tree table"), "File List").find_all(
        CELLS, re.compile(r"(?i)^docs[/\\]deep[/\\]?$"))]
    if not folders:
        raise JourneyFailure("the In Folder column does not show docs/deep for b.txt")

    # One result viewed, the dialog still open beside the main window.
    app.activate(main)
    main.find(("table", "tree", "list", "tree table"), "File List").find(CELLS, re.compile(r"(?i)^b\.txt$")).click()
    journey.wait_for(app, "View is enabled for the selected result",
                     lambda: main.find_all("menu item", "View", showing_only=False)[0].sensitive)
    app.menu("Edit", "View", window=main)
    viewer = app.window(re.compile(r"(?i)^b\.txt$"))
    text = open(os.path.join(want, "docs", "deep", "b.txt")).read()
    journey.wait_for(app, "the viewer shows b.txt as unzip extracts it",
                     lambda: any((t.text or "").replace("\r", "").rstrip("\n") == text.rstrip("\n")
                                 for t in viewer.find_all("text")))
    app.close(viewer)

    find = app.window("Find Files", active=False)
    app.activate(find)
    find.button("Close").press()
    app.wait_closed(find)
    main = app.window(MAIN)
    journey.wait_for(app, "the folder view is back", lambda: names(main) == ["picture.png", "readme.txt"])
    app.check()
    app.quit()
