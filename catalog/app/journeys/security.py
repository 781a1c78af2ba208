"""The security code: Utilities > Set Security Code; at the next start the
right number gives full access, a wrong one view-only (entries cannot be
saved, Catalog Maintenance cannot create), and a code of 501 or more is no
code: the program starts without asking."""
import re

import journey
import qiv_common
from journey import JourneyFailure


def set_code(app, code):
    app.menu("Utilities", "Set Security Code")
    ask = app.window("Set Security Code")
    ask.entry("Enter 3-Digit Number").type(code)
    ask.button("OK").press()
    app.wait_closed(ask)
    app.check()


def start(j, program, answer=None):
    """The program past the security check (answered when asked) and the
    start picture."""
    app = j.start(env={"QIV_PROGRAM_DIR": program})
    first = app.window(re.compile("^(|QIV.*|Security Check)$"))
    if (first.name == "Security Check") != (answer is not None):
        raise JourneyFailure("the start showed %r (a code was %s)" % (first.name, "set" if answer else "not set"))
    if answer is not None:
        first.entry("Please Enter Password").type(answer)
        first.button("OK").press()
        app.wait_closed(first)
        first = app.window(re.compile("^(|QIV.*)$"))
    if first.name == "":
        first.click()
    return app, app.window(re.compile("^QIV"))


def menu_sensitive(main, *path):
    node = main.find("menu bar")
    for caption in path:
        kids = node.children()
        if kids and kids[0].role in ("menu", "popup menu") and node.role != "menu bar":
            kids = kids[0].children()
        node = [k for k in kids if journey._matches(caption, k.name)][0]
    return node.sensitive


with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [["Dune", "Herbert", "12.50", "3"]])
    app, main = start(j, program)
    set_code(app, "300")
    qiv_common.quit(app)

    # The right number: full access.
    app, main = start(j, program, answer="300")
    if not menu_sensitive(main, "Edit", "Save Entry") or not menu_sensitive(main, "Utilities"):
        raise JourneyFailure("the right security code did not give full access")
    qiv_common.quit(app)

    # A wrong number: view-only.
    app, main = start(j, program, answer="123")
    shut = [p for p in (("Edit", "Save Entry"), ("Edit", "Delete Entry"), ("Utilities",)) if menu_sensitive(main, *p)]
    if shut:
        raise JourneyFailure("view-only leaves %r enabled" % shut)
    app.menu("File", "Catalog Maintenance")
    maint = app.window("Catalog Maintenance")
    if maint.button("New").sensitive or maint.button("Delete").sensitive:
        raise JourneyFailure("view-only Catalog Maintenance can create or delete")
    app.close(maint, "Save / Exit", then=main)
    qiv_common.quit(app)

    # Full access again, and the code taken away (501 or more).
    app, main = start(j, program, answer="300")
    set_code(app, "999")
    qiv_common.quit(app)
    app, main = start(j, program)
    qiv_common.quit(app)
