"""BOOKS sorted by Title; File > Catalog Maintenance > Edit Catalog renames
Title to Name > OK > Save / Exit; in the same session entry 2's title is
edited and saved, a new entry saved and entry 3 deleted; Exit, and a new
start. Read back with qivdump: the sort level is named Name, the title
index holds one key per active entry (the sort's), and the sequential
walk goes through every entry the sort linked, then the new one."""
import re

import journey
import qiv_common
from journey import JourneyFailure, wait_for

BOOKS = [["Ulysses", "Joyce"], ["Emma", "Austen"], ["Dune", "Herbert"], ["Dubliners", "Joyce"],
         ["Persuasion", "Austen"], ["Beloved", "Morrison"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    dump = j.program("qivdump")
    j.run([dump, "sort", program, "BOOKS", "0"])

    def shown():
        return j.run([dump, "show", program, "BOOKS"])

    def field(name):
        for line in shown().splitlines():
            parts = line.split("\t")
            if parts[0] == name:
                return parts[1:]
        return None

    def entry(n):
        for line in shown().splitlines():
            parts = line.split("\t")
            if parts[0] == str(n):
                return parts
        return None

    def keys(line):
        return [int(k.rsplit("\t", 1)[1]) for k in j.run([dump, "keys", program, "BOOKS", str(line)]).splitlines()]

    app, main = qiv_common.start(j, program)
    app.menu("File", "Catalog Maintenance")
    maint = app.window("Catalog Maintenance")
    maint.button("Edit Catalog").press()
    setup = app.window(re.compile("^Catalog Setup"))
    setup.entry("Line 1 name").type("Name")
    app.close(setup, "OK", then=maint)
    app.close(maint, "Save / Exit", then=main)
    if field("SortName") != ["0", "Name"]:
        raise JourneyFailure("after Edit Catalog the stored level is %r" % field("SortName"))

    def select(n):
        app.menu("View", "Select Number")
        ask = app.window("Select Number")
        app.type(str(n))
        app.key("Return")
        app.wait_closed(ask)

    select(2)
    box = main.entry("Line 1")
    if box.text.rstrip() != "Emma":
        raise JourneyFailure("entry 2 shows %r" % box.text)
    box.type("Aaron")
    app.menu("Edit", "Save Entry")
    wait_for(app, "entry 2's new title on disk", lambda: (entry(2) or [""] * 6)[5].rstrip() == "Aaron")
    app.key("F7")
    app.type("Fable")
    app.key("Return")
    app.type("Fox")
    app.menu("Edit", "Save Entry")
    wait_for(app, "the new entry 7 on disk", lambda: entry(7) is not None and entry(7)[5].rstrip() == "Fable")
    select(3)
    app.menu("Edit", "Delete Entry")
    wait_for(app, "entry 3 deleted on disk", lambda: entry(3)[1] == "9")
    wait_for(app, "the status bar saying SORTED",
             lambda: "SORTED" in [l.text.strip() for l in main.find_all("label")])
    app.check()
    qiv_common.quit(app)

    app, main = qiv_common.start(j, program)
    wait_for(app, "the status bar saying SORTED after a new start",
             lambda: "SORTED" in [l.text.strip() for l in main.find_all("label")])
    app.check()
    qiv_common.quit(app)

    active = [n for n in range(1, 8) if entry(n)[1] == "5"]
    for line in (0, 1):
        if sorted(keys(line)) != active:
            raise JourneyFailure("the index of line %d holds %r for the active entries %r" % (
                line + 1, sorted(keys(line)), active))
    if field("SortFlag") != ["1"] or field("SortName") != ["0", "Name"]:
        raise JourneyFailure("stored sort: flag %r, level %r" % (field("SortFlag"), field("SortName")))
    # The sequential walk: the six sorted entries, then entry 7, saved since
    # the sort.
    walked = [int(n) for n in j.run([dump, "walk", program, "BOOKS"]).split()]
    if sorted(walked[:-1]) != list(range(1, len(BOOKS) + 1)) or walked[-1:] != [7]:
        raise JourneyFailure("the sequential walk is %r" % walked)
