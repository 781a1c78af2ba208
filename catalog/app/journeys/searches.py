"""The four searches, each sent to the main window and walked with Next and
Previous: View > Search sequentially and alphabetically, the speed search
of a keyed line (View > Search for Author) and View > Global Search."""
import re

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Dune", "Herbert"], ["Emma", "Austen"], ["Dracula", "Stoker"], ["Persuasion", "Austen"],
         ["Ulysses", "Joyce"], ["Dubliners", "Joyce"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    app, main = qiv_common.start(j, program)

    def shown():
        return main.entry("Line 1").text.rstrip()

    def walk(first, after, end):
        """The hit shown is first; Next shows each of after in turn, then
        says the end is reached (the mode's own words); Previous goes back
        one."""
        journey.wait_for(app, "the first hit %r shown (%r is)" % (first, shown()), lambda: shown() == first)
        seen = [first]
        for title in after:
            app.menu("View", "Next")
            journey.wait_for(app, "Next to %r after %r (%r shown)" % (title, seen, shown()), lambda: shown() == title)
            seen.append(title)
        app.menu("View", "Next")
        said = app.answer("OK")
        if end not in said:
            raise JourneyFailure("past the last hit %r the box said %r" % (seen, said))
        if len(seen) > 1:
            app.menu("View", "Previous")
            journey.wait_for(app, "Previous back to %r (%r shown)" % (seen[-2], shown()), lambda: shown() == seen[-2])
        app.check()

    # Sequential: every entry whose author holds "Austen", in entry order.
    app.menu("View", "Search")
    search = app.window("Search")
    search.find("radio button", "Entire Catalog Sequentially").check()
    search.find("text", "Author").type("Austen")
    app.close(search, "Start Search", then=main)
    walk("Emma", ["Persuasion"], "No Match Found")

    # Alphabetical along the titles: those that begin with "D", in key order.
    app.menu("View", "Search")
    search = app.window("Search")
    search.button("Clear").press()
    search.find("radio button", "Alphabetically By Key Field").check()
    search.find("combo box", "Key Field").choose("Title")
    search.find("text", "Title").type("D")
    search.find("text", "Author").type("")
    app.close(search, "Start Search", then=main)
    walk("Dracula", ["Dubliners", "Dune"], "You are at the end.")

    # The speed search of the author line.
    app.menu("View", re.compile(r"^Search for Author\s*$"))
    ask = app.window(re.compile(r"^Search for Author\s*$"))
    app.type("Joyce")
    app.close(ask, "OK", then=main)
    walk("Ulysses", ["Dubliners"], "You are at the end.")

    # Global Search: any line holding the text.
    app.menu("View", "Global Search")
    ask = app.window("Global Search")
    ask.entry("Search for:").type("er")
    app.close(ask, "OK", then=main)
    walk("Dune", ["Dracula", "Persuasion", "Dubliners"], "No matches found.")

    qiv_common.quit(app)
