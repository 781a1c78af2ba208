"""A two-level sort: Utilities > Sort > Sort Setup with Author, then
Title > OK; the sorted chain on disk read back with qivdump."""
import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Ulysses", "Joyce"], ["Emma", "Austen"], ["Dune", "Herbert"], ["Dubliners", "Joyce"],
         ["Persuasion", "Austen"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    app, main = qiv_common.start(j, program)
    app.menu("Utilities", "Sort")
    setup = app.window("Sort Setup")
    line = setup.find("combo box", "Line")
    # The levels show as a staircase of line names.
    staircase = setup.find("frame")

    def levels():
        return qiv_common.sort_levels(staircase)

    for k, name in enumerate(("Author", "Title")):
        line.choose(name)
        setup.button("Add").press()
        journey.wait_for(app, "%s added to the sort (%r)" % (name, levels()), lambda: levels()[k:k + 1] == [name])
    app.close(setup, "OK", then=main)
    journey.wait_for(app, "the status bar saying SORTED",
                     lambda: "SORTED" in [l.text.strip() for l in main.find_all("label")])
    app.check()
    qiv_common.quit(app)

    order = [int(n) for n in j.run([j.program("qivdump"), "walk", program, "BOOKS"]).split()]
    want = sorted(range(1, len(BOOKS) + 1), key=lambda n: (BOOKS[n - 1][1], BOOKS[n - 1][0]))
    if order != want:
        raise JourneyFailure("the sorted chain is %r, not %r (author, then title)" % (
            [BOOKS[n - 1][0] for n in order], [BOOKS[n - 1][0] for n in want]))
