"""A report format designed: Report Maintenance > New, the title placed on
the first row and the author, 12 wide, on the second row at column 41 with
the mouse, Save / Exit, Select; the format file read back, and a listing to
an ASCII file laid out as designed."""
import os

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert Frank Patrick", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, BOOKS)
    app, main = qiv_common.start(j, program)
    app.menu("Reports", "Report Maintenance")
    maint = app.window("Report Maintenance")
    qiv_common.name_prompt(app, maint, "New", "New Report", "Enter New Report", "shelf")

    design = app.window("Edit Report Format  (SHELF)")
    grid = design.find(None, "Report layout")
    # Rows (the lines of an entry's block) first, then the fields: the
    # title, the field the window starts on, at the grid's first cell.
    design.entry("# Lines:").type("2")
    qiv_common.click_at(app, grid, 2, 5)
    title = grid.find("label", "Title")
    # Its label (the layout holds one per field) is as wide as its 30 characters and as high as a row.
    _, _, width, height = qiv_common.extents(app, title)
    column = width / 30.0
    design.find("combo box", "Field").choose("Author")
    qiv_common.click_at(app, grid, int(40.5 * column), int(1.5 * height))
    journey.wait_for(app, "the author placed at column 41, row 2",
                     lambda: (design.find("label", "Column").text, design.find("label", "Row").text) == ("41", "2"))
    design.entry("Width:").type("12")
    app.close(design, "Save / Exit", then=maint)

    formats = maint.find("list", "Report Formats")
    formats.find("list item", "SHELF").click()
    maint.button("Select").press()
    current = maint.find("label", "Current report")
    journey.wait_for(app, "SHELF as the current report (%r)" % current.text, lambda: current.text.strip() == "SHELF")
    app.close(maint, "Save / Exit", then=main)

    fields, titles = qiv_common.read_format(os.path.join(program, "SHELF.FMT"))
    placed = {k: f[:3] for k, f in enumerate(fields) if f[1] or f[2]}
    if placed != {0: (30, 1, 1), 1: (12, 2, 41)} or {f[3] for f in fields} != {2} or titles != 0:
        raise JourneyFailure("SHELF.FMT holds %r, titles %d" % (fields, titles))

    qiv_common.destination(app, main, "ASCII File")
    qiv_common.list_range(app, 1, 2)
    text = qiv_common.ascii_listing(app, os.path.join(j.folder("out"), "books.txt"), 2)
    lines = text.splitlines()
    for title, author, _, _ in BOOKS:
        row = [k for k, l in enumerate(lines) if l.startswith(title)]
        if not row or row[0] + 1 >= len(lines) or lines[row[0] + 1].rstrip() != " " * 40 + author[:12].rstrip():
            raise JourneyFailure("%s / %s is not laid out as designed:\n%s" % (title, author, text))
    qiv_common.quit(app)
