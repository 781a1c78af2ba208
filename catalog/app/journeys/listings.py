"""A listing sent to each destination that leaves a file: View > List
Range to the printer (a PDF file chosen in File > Printer Setup, read back
with pdftotext), to an ASCII file (read back as text) and to a dBase III
table (read back with python3-dbf), the destination chosen in Reports >
Report Options."""
import os
import re

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"], ["Dracula", "Stoker", "5.00", "1"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, BOOKS)
    # A report format of the title and the author, selected for the catalog.
    j.run([j.program("qivdump"), "report", program, "BOOKS", program, "LIST", "1:0=30@1.1,1=24@1.32"])
    app, main = qiv_common.start(j, program)

    def destination(caption):
        qiv_common.destination(app, main, caption)

    def list_range(first, last):
        qiv_common.list_range(app, first, last)

    # All three entries to the printer, which writes a PDF file.
    printed = os.path.join(j.folder("out"), "books.pdf")
    qiv_common.print_to_file(app, main, printed)
    destination("Printer")
    list_range(1, 3)
    qiv_common.printed_listing(app, "Shelf list", 3)
    text = qiv_common.pdf_text(printed)
    for title, author, _, _ in BOOKS:
        if not re.search(r"%s\s+%s" % (title, author), text):
            raise JourneyFailure("%s / %s is not on the printed page:\n%s" % (title, author, text))
    if "Shelf list" not in text:
        raise JourneyFailure("the report title is not on the printed page:\n%s" % text)

    # Entries 1 to 2 to an ASCII file, named in the file dialog.
    destination("ASCII File")
    list_range(1, 2)
    listing = os.path.join(j.folder("out"), "books.txt")
    text = qiv_common.ascii_listing(app, listing, 2)
    for title, author, _, _ in BOOKS[:2]:
        if not re.search(r"%s\s+%s" % (title, author), text):
            raise JourneyFailure("%s / %s is not listed in the file:\n%s" % (title, author, text))
    if "Dracula" in text:
        raise JourneyFailure("entry 3 is listed outside the range:\n%s" % text)

    # Entries 2 to 3 to a dBase III table in the program folder.
    destination("dBase File")
    list_range(2, 3)
    ask = app.dialog()
    app.type("SHELF")
    app.key("Return")
    app.wait_closed(ask)
    said = app.answer("OK")
    if "DBASE III" not in said or "2 entries" not in said:
        raise JourneyFailure("after the dBase listing the box said %r" % said)
    import dbf
    table = dbf.Table(os.path.join(program, "SHELF.DBF"))
    table.open(dbf.READ_ONLY)
    rows = [[str(v).strip() for v in r][:2] for r in table]
    table.close()
    if rows != [b[:2] for b in BOOKS[1:3]]:
        raise JourneyFailure("the table holds %r" % rows)
    qiv_common.quit(app)
