"""The first catalog, made in an empty program folder: File > Catalog
Maintenance > New > Catalog Setup (line names, widths, two keys, a total
and a formula) > OK > Save / Exit; then the files are read back with
qivdump."""
import os
import re

import journey
from journey import JourneyFailure

# Line, name, width; two keyed lines, one totaled, one calculated.
LINES = [(1, "Title", 30), (2, "Author", 24), (3, "Price", 8), (4, "Copies", 4), (5, "Value", 10)]

with journey.Journey() as j:
    # The folder tree opens every level down to the catalogs' folder: it
    # lies outside the busy temporary folder.
    program = j.quiet_folder("program")
    app = j.start(env={"QIV_PROGRAM_DIR": program})
    # The start picture goes on a click, or by itself after a while.
    first = app.window(re.compile("^(|QIV)$"))
    if first.name == "":
        first.click()
    main = app.window("QIV")

    app.menu("File", "Catalog Maintenance")
    maint = app.window("Catalog Maintenance")
    # The folder tree shows the catalogs' folder, picked and in sight, once
    # its levels have been read in the background.
    tree = maint.find("tree", "Folders")

    journey.wait_for(app, "the catalogs' folder picked and in sight in the folder tree",
                     lambda: tree.selected_in_sight() == [os.path.basename(program)])
    maint.button("New").press()
    ask = app.window("New Catalog")
    ask.entry("Enter New Catalog Name").type("books")
    ask.button("OK").press()
    app.wait_closed(ask)

    setup = app.window("Catalog Setup  (BOOKS)")
    for line, name, width in LINES:
        setup.entry("Line %d name" % line).type(name)
        setup.entry("Line %d length" % line).type(str(width))
    for line in (1, 2):
        setup.entry("Line %d name" % line).focus()
        setup.find("check box", "Key").check()
    setup.entry("Line 3 name").focus()
    setup.find("check box", "Sum").check()

    setup.entry("Line 5 name").focus()
    setup.button("Edit").press()
    formula = app.window("Edit Formula")
    formula.find("combo box", "First line").choose("Price")
    formula.find("combo box", "Operator").choose("Mutiplied By")
    formula.find("combo box", "Second line").choose("Copies")
    app.close(formula, "OK", then=setup)
    shown = setup.find("label", "Line 5 formula").text
    if "Price" not in shown or "Copies" not in shown:
        raise JourneyFailure("the formula reads %r" % shown)

    app.close(setup, "OK", then=maint)
    catalogs = maint.find("list", "Catalogs")
    if not any(i.startswith("BOOKS") for i in catalogs.items()):
        raise JourneyFailure("the new catalog is not listed: %r" % catalogs.items())
    app.close(maint, "Save / Exit", then=main)
    app.quit()

    # The catalog on disk, read with the catalog's own readers.
    out = j.run([j.program("qivdump"), "show", program, "BOOKS"])
    rows = [l.split("\t") for l in out.splitlines()]
    field = {r[0]: r[1:] for r in rows if len(r) >= 2}
    lines = {int(r[1]): (r[2], int(r[3])) for r in rows if r[0] == "Line"}
    formulas = {int(r[1]): r[2] for r in rows if r[0] == "Formula" and len(r) > 2 and r[2]}
    want_widths = {line - 1: width for line, _, width in LINES}
    widths = [int(w) for w in field["LineLengths"]]
    problems = []
    for i in range(21):
        if widths[i] != want_widths.get(i, 0):
            problems.append("line %d is %d wide" % (i + 1, widths[i]))
    for line, name, _ in LINES:
        if lines[line - 1][0] != name:
            problems.append("line %d is named %r" % (line, lines[line - 1][0]))
    types = {i: lines[i][1] for i in range(5)}
    if types != {0: 3, 1: 3, 2: 4, 3: 2, 4: 2}:
        problems.append("line types %r (want keyed, keyed, totaled, plain, plain)" % types)
    if formulas != {4: "C*D"}:
        problems.append("formulas %r (want line 5 = line 3 * line 4)" % formulas)
    if field["EntryCount"] != ["0"]:
        problems.append("%s entries" % field["EntryCount"])
    for f in ("BOOKS.DAT",):
        if not os.path.exists(os.path.join(program, f)):
            problems.append("%s is missing" % f)
    if problems:
        raise JourneyFailure("the catalog on disk: " + "; ".join(problems) + "\n" + out)
