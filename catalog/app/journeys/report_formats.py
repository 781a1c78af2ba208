"""Report formats kept in Reports > Report Maintenance: a format copied,
the copy renamed and selected, the old one deleted; the files in the
program folder and the catalog's selected format read back, and a listing
printed with the selected format (the printer's PDF file read back). Then
the selected format renamed and File > Exit: the next start finds it under
its new name."""
import os

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, BOOKS)
    # LIST: the title at column 1 and the author at column 40, selected.
    j.run([j.program("qivdump"), "report", program, "BOOKS", program, "LIST", "1:0=30@1.1,1=24@1.40"])
    made = open(os.path.join(program, "LIST.FMT"), "rb").read()
    app, main = qiv_common.start(j, program)

    app.menu("Reports", "Report Maintenance")
    maint = app.window("Report Maintenance")
    formats = maint.find("list", "Report Formats")
    current = maint.find("label", "Current report")

    def ask_name(button, caption, label, name):
        qiv_common.name_prompt(app, maint, button, caption, label, name)

    def shown():
        return [i.strip() for i in formats.items()]

    ask_name("Copy", "Copy Report Format", "Enter New Report Name", "wide")
    journey.wait_for(app, "WIDE in the list (%r)" % shown(), lambda: "WIDE" in shown())
    formats.find("list item", "WIDE").click()
    ask_name("Rename", "Rename Report", "Enter New Report Name", "shelf")
    journey.wait_for(app, "SHELF in place of WIDE (%r)" % shown(), lambda: sorted(shown()) == ["LIST", "SHELF"])
    formats.find("list item", "SHELF").click()
    maint.button("Select").press()
    journey.wait_for(app, "SHELF as the current report (%r)" % current.text, lambda: current.text.strip() == "SHELF")
    formats.find("list item", "LIST").click()
    maint.button("Delete").press()
    said = app.answer("Yes", title="QIV")
    if "LIST" not in said:
        raise JourneyFailure("the delete question reads %r" % said)
    journey.wait_for(app, "LIST gone from the list (%r)" % shown(), lambda: shown() == ["SHELF"])
    app.close(maint, "Save / Exit", then=main)

    if qiv_common.format_names(program) != ["SHELF"]:
        raise JourneyFailure("the program folder holds the formats %r" % qiv_common.format_names(program))
    if open(os.path.join(program, "SHELF.FMT"), "rb").read() != made:
        raise JourneyFailure("SHELF.FMT is not the copy of LIST.FMT")

    # The listing printed with SHELF.
    printed = os.path.join(j.folder("out"), "books.pdf")
    qiv_common.print_to_file(app, main, printed)
    qiv_common.destination(app, main, "Printer")
    qiv_common.list_range(app, 1, 2)
    qiv_common.printed_listing(app, "Shelf list", 2)
    text = qiv_common.pdf_text(printed)
    for title, author, _, _ in BOOKS:
        if not any(l.strip().startswith(title) and l.rstrip().endswith(author) for l in text.splitlines()):
            raise JourneyFailure("%s / %s is not on the printed page:\n%s" % (title, author, text))
    qiv_common.quit(app)

    settings = dict(l.split("\t", 1) for l in j.run([j.program("qivdump"), "show", program, "BOOKS"]).splitlines()
                    if l.startswith("Report"))
    if settings.get("ReportName") != "SHELF" or settings.get("ReportSelected") != "2":
        raise JourneyFailure("the catalog's selected report: %r" % settings)

    # The selected format renamed, then File > Exit: the next start selects
    # it under its new name, with no word of a missing report.
    def maintenance():
        app.menu("Reports", "Report Maintenance")
        window = app.window("Report Maintenance")
        return window, window.find("list", "Report Formats"), window.find("label", "Current report")

    app, main = qiv_common.start(j, program)
    maint, formats, current = maintenance()
    formats.find("list item", "SHELF").click()
    qiv_common.name_prompt(app, maint, "Rename", "Rename Report", "Enter New Report Name", "shelf2")
    journey.wait_for(app, "SHELF2 in place of SHELF (%r)" % shown(), lambda: shown() == ["SHELF2"])
    journey.wait_for(app, "SHELF2 as the current report (%r)" % current.text, lambda: current.text.strip() == "SHELF2")
    app.close(maint, "Save / Exit", then=main)
    qiv_common.quit(app)

    app, main = qiv_common.start(j, program)
    maint, formats, current = maintenance()
    if current.text.strip() != "SHELF2":
        raise JourneyFailure("after the restart the current report is %r" % current.text)
    app.close(maint, "Save / Exit", then=main)
    qiv_common.quit(app)
