"""Widening a line of a catalog that holds entries: File > Catalog
Maintenance > Edit Catalog > Catalog Setup (Title from 30 to 34) > OK >
Save / Exit; then the entries are read back with qivdump, their texts as
they were, the keys of the keyed line rebuilt."""
import re
import subprocess

import journey
from journey import JourneyFailure

with journey.Journey() as j:
    program = j.folder("program")
    dump = j.program("qivdump")
    j.run([dump, "new", program, "BOOKS", "30,8"])
    j.run([dump, "type", program, "BOOKS", "0", "3"])
    # More entries than one block of the rebuild holds.
    rows = ["Book %05d|%d" % (i, i % 97) for i in range(1, 30001)]
    subprocess.run([dump, "append", program, "BOOKS"], input="\n".join(rows) + "\n", text=True, check=True)
    app = j.start(env={"QIV_PROGRAM_DIR": program})
    first = app.window(re.compile("^(|QIV.*)$"))
    if first.name == "":
        first.click()
    main = app.window(re.compile("^QIV"))
    app.menu("File", "Catalog Maintenance")
    maint = app.window("Catalog Maintenance")
    maint.button("Edit Catalog").press()
    setup = app.window(re.compile("^Catalog Setup"))
    setup.entry("Line 1 length").type("34")
    setup.button("OK").press()
    app.wait_closed(setup)
    said = app.answer("OK")
    if "rebuild" not in said:
        raise JourneyFailure("the box said %r" % said)
    app.close(maint, "Save / Exit", then=main)
    app.quit()

    out = j.run([dump, "show", program, "BOOKS"])
    lines = out.splitlines()
    field = {l.split("\t")[0]: l.split("\t")[1:] for l in lines}
    if field["LineLengths"][:2] != ["34", "8"]:
        raise JourneyFailure("widths %r" % field["LineLengths"][:2])
    entries = [l.split("\t") for l in lines if re.match(r"^\d+\t", l)]
    got = ["%s|%s" % (e[5], e[6]) for e in entries]
    if got != rows:
        raise JourneyFailure("entries differ: %r" % [(a, b) for a, b in zip(got, rows) if a != b][:3])
    keys = j.run([dump, "keys", program, "BOOKS", "0"]).splitlines()
    if len(keys) != len(rows) or keys[0] != "Book 00001\t1":
        raise JourneyFailure("keys: %d, first %r" % (len(keys), keys[:1]))
