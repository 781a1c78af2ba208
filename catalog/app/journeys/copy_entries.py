"""Copy Entries through the copy map: Utilities > Copy Entries > Enter
Source/Destination (BOOKS to SHELF, then BOOKS into itself) > Configure
Copy > OK; each target read back with qivdump holds the source's entries
after its own, and its title and author indexes hold every entry."""
import re

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]]

with journey.Journey() as j:
    program = j.folder("program")
    dump = j.program("qivdump")
    qiv_common.make_books(j, program, BOOKS)
    # The target: the same lines, title and author keyed, one entry of its own.
    j.run([dump, "new", program, "SHELF", ",".join(str(w) for w in qiv_common.WIDTHS)])
    for line in ("0", "1"):
        j.run([dump, "type", program, "SHELF", line, "3"])
    j.run([dump, "append", program, "SHELF"], input="Ulysses|Joyce|9.00|1\n")
    app, main = qiv_common.start(j, program)

    def copy(source, target):
        app.menu("Utilities", "Copy Entries")
        ask = app.window("Enter Source/Destination")
        ask.find("combo box", "Copy From").choose(source)
        ask.find("combo box", "Copy To").choose(target)
        ask.button("OK").press()
        app.wait_closed(ask)
        copy_map = app.window("Configure Copy")
        copy_map.button("OK").press()
        app.wait_closed(copy_map)
        said = app.answer("OK", title=re.compile("^QIV$"))
        if "2 entries were copied from %s to %s." % (source, target) not in said:
            raise JourneyFailure("Copy Entries said %r" % said)
        app.check()

    copy("BOOKS", "SHELF")
    copy("BOOKS", "BOOKS")
    qiv_common.quit(app)

    def check(name, want):
        out = j.run([dump, "show", program, name])
        entries = [l.split("\t") for l in out.splitlines() if re.match(r"^\d+\t", l)]
        got = [[e[5].strip(), e[6].strip()] for e in entries]
        if got != want:
            raise JourneyFailure("%s holds %r, not %r" % (name, got, want))
        # Every entry in the title and the author index, under its own text.
        for line in (0, 1):
            keys = j.run([dump, "keys", program, name, str(line)])
            items = sorted((int(n), k) for k, n in (l.rsplit("\t", 1) for l in keys.splitlines()))
            if items != [(n + 1, e[line]) for n, e in enumerate(want)]:
                raise JourneyFailure("%s's index of line %d holds %r for %r" % (name, line, items, want))

    books = [b[:2] for b in BOOKS]
    check("SHELF", [["Ulysses", "Joyce"]] + books)
    check("BOOKS", books + books)
