"""What the catalog manager's journeys share: a program folder holding a
catalog made with qivdump, and the program started past its start picture."""
import os
import re

import journey

# The books catalog: title and author keyed, price totaled, a wide line 21
# for the names of attachments.
WIDTHS = [30, 24, 8, 4] + [0] * 16 + [64]
NAMES = ["Title", "Author", "Price", "Copies"]


def make_books(j, program, entries=()):
    """BOOKS in the program folder, made the current catalog; entries are
    lists of line texts."""
    dump = j.program("qivdump")
    j.run([dump, "new", program, "BOOKS", ",".join(str(w) for w in WIDTHS)])
    for i, n in enumerate(NAMES):
        j.run([dump, "name", program, "BOOKS", str(i), n])
    j.run([dump, "type", program, "BOOKS", "0", "3"])
    j.run([dump, "type", program, "BOOKS", "1", "3"])
    j.run([dump, "type", program, "BOOKS", "2", "4"])
    if entries:
        j.run([dump, "append", program, "BOOKS"], input="".join("|".join(e) + "\n" for e in entries))
    with open(os.path.join(program, "QIV.INI"), "w", newline="") as f:
        f.write("[Database]\r\nCurrentDB=%s\r\n" % os.path.join(program, "BOOKS"))


def start(j, program):
    """The program on its main window."""
    app = j.start(env={"QIV_PROGRAM_DIR": program})
    first = app.window(re.compile("^(|QIV.*)$"))
    if first.name == "":
        first.click()
    return app, app.window(re.compile("^QIV"))


def quit(app):
    """File > Exit; with a catalog open the exit picture shows, and its EXIT
    button ends the program, with status 0."""
    app.menu("File", "Exit")
    end = app.window("QIV")
    end.button("EXIT").press(ending=True)
    rc = app.wait_exit()
    if rc != 0:
        raise journey.JourneyFailure("the program ended with status %d" % rc)
