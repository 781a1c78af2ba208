"""Printing on a machine with no printer: a listing sent to the printer
before File > Printer Setup fails once with the printer error, and the job
ends with it; the PDF file chosen afterwards in Printer Setup takes the next
listing (read back with pdftotext)."""
import os
import re

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, BOOKS)
    j.run([j.program("qivdump"), "report", program, "BOOKS", program, "LIST", "1:0=30@1.1,1=24@1.32"])
    # No printer at all: the print server is a socket nobody listens on.
    app, main = qiv_common.start(j, program, env={"CUPS_SERVER": os.path.join(j.folder("cups"), "none")})
    qiv_common.destination(app, main, "Printer")

    # Before Printer Setup there is nowhere to print: the printer error.
    qiv_common.list_range(app, 1, 2)
    ask = app.window("Report Title")
    app.type("First try")
    ask.button("OK").press()
    app.wait_closed(ask)
    said = app.answer("OK", title="QIV")
    if "Error:  482   Printer error" not in said:
        raise JourneyFailure("a print with no printer said %r" % said)
    # One box only: the walk stops, and the main window is in front again.
    app.window(main.name)
    boxes = [w.name for w in app.windows() if w.role != "frame"]
    if boxes:
        raise JourneyFailure("after the printer error these windows are open: %r" % boxes)

    # Printer Setup: a PDF file; the same listing prints there.
    printed = os.path.join(j.folder("out"), "books.pdf")
    qiv_common.print_to_file(app, main, printed)
    qiv_common.list_range(app, 1, 2)
    qiv_common.printed_listing(app, "Shelf list", 2)
    text = qiv_common.pdf_text(printed)
    for title, author, _, _ in BOOKS:
        if not re.search(r"%s\s+%s" % (title, author), text):
            raise JourneyFailure("%s / %s is not on the printed page:\n%s" % (title, author, text))
    if "Shelf list" not in text or "First try" in text:
        raise JourneyFailure("the printed page has the wrong title:\n%s" % text)
    qiv_common.quit(app)
