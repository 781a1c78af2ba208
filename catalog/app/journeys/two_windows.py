"""Two windows on one catalog: the first sorts by Title and exits; the
second, opened before the sort, then exits with nothing changed. The
catalog stays sorted, and a later save of an entry under a new title
leaves one key per entry (read back with qivdump)."""
import os

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Ulysses", "Joyce"], ["Emma", "Austen"], ["Dune", "Herbert"], ["Dubliners", "Joyce"],
         ["Persuasion", "Austen"], ["Beloved", "Morrison"]]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [b + ["1.00", "1"] for b in BOOKS])
    dump = j.program("qivdump")
    first, first_main = qiv_common.start(j, program)
    # One copy of the program runs per user session: the second window is
    # another session's (a runtime folder of its own).
    runtime = j.folder("second-session")
    os.chmod(runtime, 0o700)
    second, second_main = qiv_common.start(j, program, env={"XDG_RUNTIME_DIR": runtime})

    first.menu("Utilities", "Sort")
    setup = first.window("Sort Setup")
    setup.find("combo box", "Line").choose("Title")
    setup.button("Add").press()
    staircase = setup.find("frame")

    def levels():
        return qiv_common.sort_levels(staircase)

    journey.wait_for(first, "Title added to the sort (%r)" % levels(), lambda: levels()[:1] == ["Title"])
    first.close(setup, "OK", then=first_main)
    journey.wait_for(first, "the status bar saying SORTED",
                     lambda: "SORTED" in [l.text.strip() for l in first_main.find_all("label")])
    first.check()
    qiv_common.quit(first)
    second.check()
    qiv_common.quit(second)

    shown = dict(l.split("\t", 1) for l in j.run([dump, "show", program, "BOOKS"]).splitlines()
                 if l.count("\t") == 1)
    if shown.get("SortFlag") != "1":
        raise JourneyFailure("the second window's exit left the catalog unsorted (SortFlag %r)" % shown.get("SortFlag"))
    j.run([dump, "put", program, "BOOKS", "2", "Aaron|Austen"])
    keys = j.run([dump, "keys", program, "BOOKS", "0"]).splitlines()
    if len(keys) != len(BOOKS):
        raise JourneyFailure("the title index holds %d keys for %d entries: %r" % (len(keys), len(BOOKS), keys))
