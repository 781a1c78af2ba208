"""Entries typed, saved, edited, deleted and undeleted, the program
restarted: the catalog on disk read back with qivdump. Clear (F7) leaves the
focus in the first line, so Enter moves down the lines instead of pressing a
button."""
import re

import journey
import qiv_common
from journey import JourneyFailure

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program)
    app, main = qiv_common.start(j, program)

    # Two new entries, typed line by line with Enter between them.
    for title, author in (("Dune", "Herbert"), ("Emma", "Austen")):
        app.key("F7")
        app.type(title)
        app.key("Return")
        app.type(author)
        if main.entry("Line 1").text != title or main.entry("Line 2").text != author:
            raise JourneyFailure("typed %r/%r, the boxes show %r/%r" % (
                title, author, main.entry("Line 1").text, main.entry("Line 2").text))
        app.menu("Edit", "Save Entry")
        app.check()
    # Entry 1 edited: Previous twice shows it.
    app.menu("View", "Previous")
    app.menu("View", "Previous")
    box = main.entry("Line 2")
    if box.text.rstrip() != "Herbert":
        raise JourneyFailure("entry 1 shows %r" % box.text)
    box.type("F. Herbert")
    app.menu("Edit", "Save Entry")
    # Entry 2 deleted, then undeleted, then deleted again.
    app.menu("View", "Next")
    app.menu("Edit", "Delete Entry")
    app.menu("Edit", "Undelete Entry")
    app.menu("Edit", "Delete Entry")
    app.check()
    qiv_common.quit(app)

    def shown():
        return j.run([j.program("qivdump"), "show", program, "BOOKS"])

    before = shown()
    # The restart: the entries are read back as saved.
    app, main = qiv_common.start(j, program)
    app.menu("View", "Select Number")
    ask = app.window("Select Number")
    app.type("1")
    app.key("Return")
    app.wait_closed(ask)
    if main.entry("Line 2").text.rstrip() != "F. Herbert":
        raise JourneyFailure("after the restart entry 1 shows %r" % main.entry("Line 2").text)
    qiv_common.quit(app)
    out = shown()
    if out != before:
        raise JourneyFailure("the restart changed the catalog:\n%s\n---\n%s" % (before, out))
    problems = [w for w in ("F. Herbert", "Dune", "Emma", "Austen") if w not in out]
    if problems:
        raise JourneyFailure("missing on disk: %r\n%s" % (problems, out))
    print(out)
