"""Two windows on BOOKS (10 entries, entry 3 deleted). The second shows
entry 7 (Book 07); the first runs Utilities > Eliminate Deleted, which
gives entries 4-10 new numbers. The second window's save of a new price,
its Delete Entry and its save of a new title are each refused and told,
the typed text staying on the screen: no entry on disk changes (read back
with qivdump). Found again under its new number 6, Book 07 takes the
price. After a ReIndex of the first window, which renumbers nothing, the
second window's save goes in without a word."""
import os

import journey
import qiv_common
from journey import JourneyFailure

BOOKS = [["Book %02d" % n, "Author %02d" % n, "1.00", "1"] for n in range(1, 11)]

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, BOOKS)
    dump = j.program("qivdump")
    j.run([dump, "delete", program, "BOOKS", "3"])
    first, first_main = qiv_common.start(j, program)
    # The second window is another session's (a runtime folder of its own).
    runtime = j.folder("second-session")
    os.chmod(runtime, 0o700)
    second, second_main = qiv_common.start(j, program, env={"XDG_RUNTIME_DIR": runtime})

    def select(app, n):
        app.menu("View", "Select Number")
        ask = app.window("Select Number")
        app.type(str(n))
        app.key("Return")
        app.wait_closed(ask)

    def entries():
        rows = [l.split("\t") for l in j.run([dump, "show", program, "BOOKS"]).splitlines()]
        # status, next, previous, memo, then the lines (title, author, price)
        return {int(r[0]): r[1:] for r in rows if r and r[0].isdigit() and len(r) > 8}

    select(second, 7)
    journey.wait_for(second, "entry 7 shown", lambda: second_main.entry("Line 1").text.rstrip() == "Book 07")

    first.activate(first_main)
    first.menu("Utilities", "Eliminate Deleted")
    first.answer("Yes")
    first.answer("OK")  # "should now be re-indexed"
    first.check()
    before = entries()
    if before.get(6, [""] * 8)[4].rstrip() != "Book 07":
        raise JourneyFailure("after Eliminate Deleted entry 6 is %r" % before.get(6))

    second.activate(second_main)  # the user turns to the second window
    second_main.entry("Line 3").type("9.99")
    for command, typed in ((("Edit", "Save Entry"), None), (("Edit", "Delete Entry"), None),
                           (("Edit", "Save Entry"), "Book 07 (2nd ed.)")):
        if typed:
            second_main.entry("Line 1").type(typed)
        second.menu(*command)
        said = second.answer("OK")
        if "new numbers" not in said or "Nothing was saved" not in said:
            raise JourneyFailure("%s after Eliminate Deleted said %r" % (" > ".join(command), said))
        if entries() != before:
            raise JourneyFailure("%s after Eliminate Deleted changed the entries on disk" % " > ".join(command))
        if second_main.entry("Line 3").text.rstrip() != "9.99":
            raise JourneyFailure("the typed price is gone (%r)" % second_main.entry("Line 3").text)
    second.check()

    # Found again under its new number, the entry takes the price.
    select(second, 6)
    journey.wait_for(second, "entry 6 shown", lambda: second_main.entry("Line 1").text.rstrip() == "Book 07")
    second_main.entry("Line 3").type("9.99")
    second.menu("Edit", "Save Entry")
    journey.wait_for(second, "Book 07's price on disk", lambda: entries()[6][6].strip() == "9.99")

    # A ReIndex renumbers nothing: the next save asks and tells nothing.
    select(second, 7)
    journey.wait_for(second, "entry 7 shown", lambda: second_main.entry("Line 1").text.rstrip() == "Book 08")
    first.activate(first_main)
    first.menu("Utilities", "ReIndex")
    first.check()
    second.activate(second_main)
    second_main.entry("Line 3").type("8.88")
    second.menu("Edit", "Save Entry")
    journey.wait_for(second, "Book 08's price on disk", lambda: entries()[7][6].strip() == "8.88")
    second.check()
    if entries()[8][4].rstrip() != "Book 09" or entries()[8][6].strip() != "1.00":
        raise JourneyFailure("entry 8 changed: %r" % entries()[8])
    qiv_common.quit(first)
    qiv_common.quit(second)
