"""Each column of the archive list is clicked in turn, in the explorer and
in the classic style (every column fits at the window's first size): the
rows follow that column's order, and since one
direction flag serves every column, each click reverses the direction (the
first is ascending)."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

MAIN = re.compile(r"(?i)^sorts\.zip - Arvok$")
HEADERS = ("column header", "table column header")
# name, contents, stored or deflated, date: every column orders them apart.
ENTRIES = [
    ("delta.txt", b"delta line\n" * 3000, zipfile.ZIP_DEFLATED, (2021, 3, 1, 10, 0, 0)),
    ("alpha.bin", bytes((k * 7919) % 251 for k in range(2000)), zipfile.ZIP_STORED, (2023, 1, 1, 9, 0, 0)),
    ("charlie.html", b"".join(b"<p>%d</p>\n" % (k * k) for k in range(800)), zipfile.ZIP_DEFLATED,
     (2019, 6, 5, 8, 0, 0)),
    ("bravo.dat", bytes(range(100)) + b"x" * 150, zipfile.ZIP_DEFLATED, (2022, 11, 30, 7, 0, 0)),
]


def rows(view):
    """The rows shown, each a list of its cells' texts, in display order."""
    out = []
    for c in view.find_all(("table cell", "tree item"), None):
        if re.match(r"(?i)^(alpha|bravo|charlie|delta)\.\w+$", c.name or ""):
            out.append([])
        if out:
            out[-1].append(c.name)
    return out


with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "sorts.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for name, data, how, date in ENTRIES:
            z.writestr(zipfile.ZipInfo(name, date), data, how)
    with zipfile.ZipFile(archive) as z:
        info = {i.filename: i for i in z.infolist()}
    by = {
        "Name": sorted(info),
        "Size": sorted(info, key=lambda n: info[n].file_size),
        "Modified": sorted(info, key=lambda n: info[n].date_time),
        "Packed": sorted(info, key=lambda n: info[n].compress_size),
        "Ratio": sorted(info, key=lambda n: 1 - info[n].compress_size / info[n].file_size),
    }

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(MAIN)
    app.menu("View", "Details", window=main)
    main = app.window(MAIN)
    ascending = True
    for style in ("explorer", "classic"):
        if style == "classic":
            app.menu("Tools", "Customize")
            cust = app.window("Customize")
            cust.find("radio button", re.compile("^Classic")).check()
            app.close(cust, "OK")
            main = app.window(MAIN)
        view = main.find(("table", "tree", "list", "tree table"), "File List")
        heads = [h for h in view.find_all(HEADERS, None) if h.name]
        captions = [h.name for h in heads]  # in the model's order, as the cells
        # As the header shows them, left to right.
        shown_order = [h.name for h in sorted(heads, key=lambda h: app._call(
            lambda: h.acc.queryComponent().getExtents(journey.pyatspi.DESKTOP_COORDS).x))]
        want_captions = ["Name", "Size", "File Type", "Modified", "Ratio", "Packed"] if style == "explorer" else [
            "Name", "Size", "Modified", "Ratio", "Packed", "Path"]
        if shown_order != want_captions:
            raise JourneyFailure("%s style: the columns are %r" % (style, shown_order))
        # At the first window size every column fits beside the side pane.
        vx, _, vw, _ = app._call(lambda: view.acc.queryComponent().getExtents(journey.pyatspi.DESKTOP_COORDS))
        for h in heads:
            x, _, w, _ = app._call(lambda: h.acc.queryComponent().getExtents(journey.pyatspi.DESKTOP_COORDS))
            if x + w > vx + vw:
                raise JourneyFailure("%s style: the %s column is cut at the window's first size" % (style, h.name))
        for caption in shown_order:
            view.find(HEADERS, caption).click()
            if caption in by:
                want = [n.lower() for n in by[caption]]
                if not ascending:
                    want.reverse()
                test = lambda: [r[0].lower() for r in rows(view)] == want
            else:
                # File Type and Path: by the texts shown (rows alike in it
                # may come in any order).
                col = captions.index(caption)
                test = lambda: [r[col].lower() for r in rows(view)] == sorted(
                    (r[col].lower() for r in rows(view)), reverse=not ascending)
            journey.wait_for(app, "%s style, %s %s" % (style, caption, "ascending" if ascending else "descending"),
                             test)
            ascending = not ascending
    app.check()
    app.quit()
