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

    # The window shows entry 2, then another program sorts; the window's
    # save of another line of entry 2 keeps the sort's links: after Exit the
    # sorted walk holds every entry, and the sequential search for "Austen"
    # (which follows the sort) finds Emma and then Persuasion.
    program = j.folder("shown-before-sort")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    app, main = qiv_common.start(j, program)
    app.menu("View", "Select Number")
    ask = app.window("Select Number")
    app.type("2")
    app.key("Return")
    app.wait_closed(ask)
    journey.wait_for(app, "entry 2 shown", lambda: main.entry("Line 1").text.rstrip() == "Emma")
    j.run([dump, "sort", program, "BOOKS", "0", "1"])
    main.entry("Line 4").type("2")
    app.menu("Edit", "Save Entry")

    def entry_2_copies():
        rows = [l.split("\t") for l in j.run([dump, "show", program, "BOOKS"]).splitlines() if l.startswith("2\t")]
        return rows[0][8] if rows else None

    journey.wait_for(app, "entry 2's copies saved (%r)" % entry_2_copies(), lambda: entry_2_copies() == "2")
    journey.wait_for(app, "the status bar saying SORTED",
                     lambda: "SORTED" in [l.text.strip() for l in main.find_all("label")])
    app.menu("View", "Search")
    search = app.window("Search")
    search.find("radio button", "Entire Catalog Sequentially").check()
    search.find("text", "Author").type("Austen")
    app.close(search, "Start Search", then=main)
    for title in ["Emma", "Persuasion"]:
        journey.wait_for(app, "the search showing %r (%r shown)" % (title, main.entry("Line 1").text),
                         lambda: main.entry("Line 1").text.rstrip() == title)
        if title == "Emma":
            app.menu("View", "Next")
    app.menu("View", "Next")
    said = app.answer("OK")
    if "No Match Found" not in said:
        raise JourneyFailure("past Persuasion the search said %r" % said)
    app.check()
    qiv_common.quit(app)

    walk = [int(n) for n in j.run([dump, "walk", program, "BOOKS"]).split()]
    if sorted(walk) != list(range(1, len(BOOKS) + 1)):
        raise JourneyFailure("after Exit the sorted walk holds %r of %d entries" % (walk, len(BOOKS)))
