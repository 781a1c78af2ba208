"""A memo written to an entry: Edit > Memo > Edit Memo > OK, the entry
saved; after a restart Edit > Memo shows it, and the catalog on disk gives
the entry a memo."""
import os
import re

import journey
import qiv_common
from journey import JourneyFailure

NOTE = "Signed by the author."

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [["Dune", "Herbert", "12.50", "3"]])
    app, main = qiv_common.start(j, program)
    app.menu("View", "Previous")
    app.menu("Edit", "Memo")
    memo = app.window("Edit Memo")
    box = memo.find("text", "Memo")
    box.focus()
    app.type(NOTE)
    app.close(memo, "OK", then=main)
    app.menu("Edit", "Save Entry")
    app.check()
    qiv_common.quit(app)

    app, main = qiv_common.start(j, program)
    app.menu("View", "Previous")
    app.menu("Edit", "Memo")
    shown = app.window("Edit Memo")
    text = shown.find("text", "Memo").text
    if NOTE not in text:
        raise JourneyFailure("after the restart the memo reads %r" % text)
    app.close(shown, "Cancel", then=main)
    qiv_common.quit(app)

    out = j.run([j.program("qivdump"), "show", program, "BOOKS"])
    entry = [l.split("\t") for l in out.splitlines() if l.startswith("1\t")][0]
    if float(entry[4]) < 1:
        raise JourneyFailure("entry 1 has no memo on disk: %r" % entry)
    if NOTE.encode("cp1252") not in open(os.path.join(program, "BOOKS.MEM"), "rb").read():
        raise JourneyFailure("the memo file does not hold the text")
