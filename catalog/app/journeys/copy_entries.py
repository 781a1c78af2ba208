"""Copy Entries through the copy map: Utilities > Copy Entries > Enter
Source/Destination (BOOKS to SHELF) > Configure Copy > OK; the target
catalog read back with qivdump holds the source's entries after its own."""
import re

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]]

with journey.Journey() as j:
    program = j.folder("program")
    dump = j.program("qivdump")
    qiv_common.make_books(j, program, BOOKS)
    # The target: the same lines, one entry of its own.
    j.run([dump, "new", program, "SHELF", ",".join(str(w) for w in qiv_common.WIDTHS)])
    j.run([dump, "append", program, "SHELF"], input="Ulysses|Joyce|9.00|1\n")
    app, main = qiv_common.start(j, program)

    app.menu("Utilities", "Copy Entries")
    ask = app.window("Enter Source/Destination")
    ask.find("combo box", "Copy From").choose("BOOKS")
    ask.find("combo box", "Copy To").choose("SHELF")
    ask.button("OK").press()
    app.wait_closed(ask)
    copy_map = app.window("Configure Copy")
    copy_map.button("OK").press()
    app.wait_closed(copy_map)
    said = app.answer("OK", title=re.compile("^QIV$"))
    if "2 entries were copied from BOOKS to SHELF." not in said:
        raise JourneyFailure("Copy Entries said %r" % said)
    app.check()
    qiv_common.quit(app)

    out = j.run([dump, "show", program, "SHELF"])
    entries = [l.split("\t") for l in out.splitlines() if re.match(r"^\d+\t", l)]
    got = [[e[5].strip(), e[6].strip()] for e in entries]
    want = [["Ulysses", "Joyce"]] + [b[:2] for b in BOOKS]
    if got != want:
        raise JourneyFailure("SHELF holds %r, not %r" % (got, want))
