"""A window open on an unsorted catalog while another program (qivdump)
sorts it by Title, then Author: the window's edit of entry 2's title is
saved with the sort's key, so the title index holds one key per entry
(read back with qivdump), and the status bar says SORTED."""
import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Ulysses", "Joyce"], ["Emma", "Austen"], ["Dune", "Herbert"], ["Dubliners", "Joyce"],
         ["Persuasion", "Austen"], ["Beloved", "Morrison"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    dump = j.program("qivdump")
    app, main = qiv_common.start(j, program)
    j.run([dump, "sort", program, "BOOKS", "0", "1"])

    app.menu("View", "Select Number")
    ask = app.window("Select Number")
    app.type("2")
    app.key("Return")
    app.wait_closed(ask)
    box = main.entry("Line 1")
    if box.text.rstrip() != "Emma":
        raise JourneyFailure("entry 2 shows %r" % box.text)
    box.type("Aaron")
    app.menu("Edit", "Save Entry")

    def title_keys():
        return j.run([dump, "keys", program, "BOOKS", "0"]).splitlines()

    def entry_2_saved():
        return any(l.startswith("2\t") and "\tAaron" in l for l in j.run([dump, "show", program, "BOOKS"]).splitlines())

    journey.wait_for(app, "entry 2's new title on disk", entry_2_saved)
    journey.wait_for(app, "the status bar saying SORTED",
                     lambda: "SORTED" in [l.text.strip() for l in main.find_all("label")])
    app.check()
    qiv_common.quit(app)

    keys = title_keys()
    entries = sorted(int(k.rsplit("\t", 1)[1]) for k in keys)
    if entries != list(range(1, len(BOOKS) + 1)):
        raise JourneyFailure("the title index holds %r for %d entries: %r" % (entries, len(BOOKS), keys))
    shown = dict(l.split("\t", 1) for l in j.run([dump, "show", program, "BOOKS"]).splitlines() if l.count("\t") == 1)
    if shown.get("SortFlag") != "1":
        raise JourneyFailure("the catalog is no longer sorted (SortFlag %r)" % shown.get("SortFlag"))
    # A later save by another program keeps one key per entry too.
    j.run([dump, "put", program, "BOOKS", "2", "Abel|Austen"])
    if len(title_keys()) != len(BOOKS):
        raise JourneyFailure("after qivdump put the title index holds %r" % title_keys())
