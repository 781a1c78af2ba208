"""A catalog sorted by Title (by qivdump), then an entry typed and saved in
the window and one copied in by Copy Entries: after Exit and a new start
the status bar says SORTED, and the sequential search for "Austen" shows
the sorted Austen entries, then the two saved since the sort, then "No
Match Found"; Previous goes back the same way. qivdump's walk holds every
entry: the sorted ones in title order, then the two by number."""
import re

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Ulysses", "Joyce"], ["Emma", "Austen"], ["Dune", "Herbert"], ["Dubliners", "Joyce"],
         ["Persuasion", "Austen"], ["Beloved", "Morrison"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    dump = j.program("qivdump")
    j.run([dump, "sort", program, "BOOKS", "0"])
    # The catalog the copy comes from: the same lines, one entry.
    j.run([dump, "new", program, "SHELF", ",".join(str(w) for w in qiv_common.WIDTHS)])
    j.run([dump, "append", program, "SHELF"], input="Quartz|Austen|1.00|1\n")

    def stored(n):
        rows = [l.split("\t") for l in j.run([dump, "show", program, "BOOKS"]).splitlines()
                if l.startswith("%d\t" % n)]
        return rows[0] if rows else None

    app, main = qiv_common.start(j, program)
    app.key("F7")
    app.type("Mint")
    app.key("Return")
    app.type("Austen")
    app.menu("Edit", "Save Entry")
    journey.wait_for(app, "the new entry on disk", lambda: stored(7) is not None and "Mint" in "\t".join(stored(7)))
    app.menu("Utilities", "Copy Entries")
    ask = app.window("Enter Source/Destination")
    ask.find("combo box", "Copy From").choose("SHELF")
    ask.find("combo box", "Copy To").choose("BOOKS")
    ask.button("OK").press()
    app.wait_closed(ask)
    copy_map = app.window("Configure Copy")
    copy_map.button("OK").press()
    app.wait_closed(copy_map)
    said = app.answer("OK", title=re.compile("^QIV$"))
    if "copied from SHELF to BOOKS" not in said:
        raise JourneyFailure("Copy Entries said %r" % said)
    app.check()
    qiv_common.quit(app)

    app, main = qiv_common.start(j, program)
    journey.wait_for(app, "the status bar saying SORTED",
                     lambda: "SORTED" in [l.text.strip() for l in main.find_all("label")])
    app.menu("View", "Search")
    search = app.window("Search")
    search.find("radio button", "Entire Catalog Sequentially").check()
    search.find("text", "Author").type("Austen")
    app.close(search, "Start Search", then=main)
    titles = ["Emma", "Persuasion", "Mint", "Quartz"]
    for i, title in enumerate(titles):
        if i:
            app.menu("View", "Next")
        journey.wait_for(app, "the search showing %r (%r shown)" % (title, main.entry("Line 1").text),
                         lambda: main.entry("Line 1").text.rstrip() == title)
    app.menu("View", "Next")
    said = app.answer("OK")
    if "No Match Found" not in said:
        raise JourneyFailure("past Quartz the search said %r" % said)
    for title in reversed(titles[:-1]):
        app.menu("View", "Previous")
        journey.wait_for(app, "Previous showing %r (%r shown)" % (title, main.entry("Line 1").text),
                         lambda: main.entry("Line 1").text.rstrip() == title)
    app.check()
    qiv_common.quit(app)

    walk = [int(n) for n in j.run([dump, "walk", program, "BOOKS"]).split()]
    # Beloved 6, Dubliners 4, Dune 3, Emma 2, Persuasion 5, Ulysses 1; then 7, 8.
    if walk != [6, 4, 3, 2, 5, 1, 7, 8]:
        raise JourneyFailure("qivdump's walk is %r" % walk)
