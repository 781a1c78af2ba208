"""Catalogs whose index files would share their names: beside LIBRARY1 (an
index file is named after the first six characters of its catalog's name),
Catalog Maintenance > New refuses LIBRARY2 with a box naming LIBRARY1 and
why, makes no file of it, and LIBRARY1's keys stay its own; a name that
begins otherwise is made."""
import glob
import os
import re

import journey
import qiv_common
from journey import JourneyFailure

BOX = re.compile("^QIV$")

with journey.Journey() as j:
    program = j.folder("program")
    dump = j.program("qivdump")
    j.run([dump, "new", program, "LIBRARY1", "30,20"])
    j.run([dump, "type", program, "LIBRARY1", "0", "3"])
    j.run([dump, "append", program, "LIBRARY1"], input="Dune|Herbert\nEmma|Austen\n")
    with open(os.path.join(program, "QIV.INI"), "w", newline="") as f:
        f.write("[Database]\r\nCurrentDB=%s\r\n" % os.path.join(program, "LIBRARY1"))

    app, main = qiv_common.start(j, program)
    app.menu("File", "Catalog Maintenance")
    maint = app.window("Catalog Maintenance")
    catalogs = maint.find("list", "Catalogs")

    def listed():
        return [re.sub(r"\s+", " ", i).strip() for i in catalogs.items()]

    def ask_name(name):
        maint.button("New").press()
        ask = app.window("New Catalog")
        ask.entry("Enter New Catalog Name").type(name)
        ask.button("OK").press()
        app.wait_closed(ask)

    ask_name("library2")
    said = app.answer("OK", title=BOX)
    for part in ("LIBRARY2", "LIBRARY1", "LIBRAR00.WDX", "first six characters", "No catalog was made"):
        if part not in said:
            raise JourneyFailure("the refusal does not say %r: %r" % (part, said))
    made = sorted(os.path.basename(f) for f in glob.glob(os.path.join(program, "LIBRARY2*")))
    if made:
        raise JourneyFailure("files of the refused catalog were made: %r" % made)
    if any(i.startswith("LIBRARY2") for i in listed()):
        raise JourneyFailure("the refused catalog is listed: %r" % listed())

    # A name whose first six characters differ is made as ever.
    ask_name("shelf2")
    asked = app.answer("No", title=BOX)
    if "Copy format" not in asked:
        raise JourneyFailure("asked %r" % asked)
    setup = app.window("Catalog Setup  (SHELF2)")
    setup.entry("Line 1 name").type("Title")
    setup.entry("Line 1 length").type("30")
    app.close(setup, "OK", then=maint)
    journey.wait_for(app, "SHELF2 listed (%r)" % listed(), lambda: any(i.startswith("SHELF2") for i in listed()))
    app.close(maint, "Save / Exit", then=main)
    qiv_common.quit(app)

    keys = j.run([dump, "keys", program, "LIBRARY1", "0"])
    titles = sorted(l.split("\t")[0] for l in keys.splitlines())
    if titles != ["Dune", "Emma"]:
        raise JourneyFailure("LIBRARY1's index holds %r" % titles)
