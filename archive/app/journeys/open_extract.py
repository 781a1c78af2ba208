"""An archive made by python's zipfile, opened with File > Open Archive:
Extract (all files, with directory names) and then Extract of one selected
file, each compared with unzip's extraction of the same."""
import filecmp
import os
import re
import zipfile

import journey
from journey import JourneyFailure
from arvokui import classic_details, pick_file, start_registered
from zipcheck import same_tree


def extract(app, folder, selected):
    app.menu("Edit", "Extract")
    dlg = app.window("Extract Files")
    dlg.entry("Extract To").type(folder)
    dlg.find("radio button", "Selected Files" if selected else "All Files").check()
    dlg.find("check box", "Use Directory Names").check()
    dlg.button("Extract").press()
    app.wait_closed(dlg)


MAIN = re.compile(r"(?i)^mixed\.zip - Arvok$")

with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "mixed.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr(zipfile.ZipInfo("top.txt", (2024, 5, 6, 7, 8, 10)), "top\n" * 100, zipfile.ZIP_DEFLATED)
        z.writestr("stored.bin", bytes(range(256)) * 40, zipfile.ZIP_STORED)
        z.writestr("docs/", "")
        z.writestr("docs/letter.txt", "".join("line %d\n" % i for i in range(5000)), zipfile.ZIP_DEFLATED)
        z.writestr("docs/deep/empty.txt", "", zipfile.ZIP_DEFLATED)
    want = j.folder("unzip")
    j.run(["unzip", "-q", archive, "-d", want], timeout=60)

    app = start_registered(j)
    pick_file(app, "Open Archive", "Open Archive", archive)
    main = app.window(MAIN)

    every = j.folder("all")
    extract(app, every, selected=False)
    main = app.window(MAIN)
    same_tree(want, every)

    # In the classic style every file is a row of its own.
    main = classic_details(app, MAIN)
    main.find("table", "File List").find("table cell", re.compile("(?i)^letter\\.txt$")).click()
    one = j.folder("one")
    extract(app, one, selected=True)
    main = app.window(MAIN)
    got = sorted(os.path.relpath(os.path.join(d, f), one) for d, _, fs in os.walk(one) for f in fs)
    if got != ["docs/letter.txt"]:
        raise JourneyFailure("the selection extracted %r" % got)
    if not filecmp.cmp(os.path.join(one, "docs", "letter.txt"), os.path.join(want, "docs", "letter.txt"), False):
        raise JourneyFailure("docs/letter.txt differs from unzip's")
    app.check()
    app.quit()
