"""A catalog on a read-only disk: it opens, the title says it is read-only,
Catalog Maintenance's Delete, Edit Catalog and Reserve Space each say it is
read-only and what was not done (the catalog stays open and listed), Save
Entry says it cannot save and the typed text stays; File > Exit with
typed text asks first (Cancel keeps the window and the text, OK exits); the
catalog's files are as they were."""
import os
import re

import disks
import journey
import qiv_common
from journey import JourneyFailure

with journey.Journey() as j:
    program = j.folder("program")
    cats = j.folder("cats")
    view = j.folder("view")
    qiv_common.make_books(j, cats, [["Dune", "Herbert", "12.50", "3"]])
    before = disks.files_of(cats)
    with disks.read_only_view(cats, view):
        with open(os.path.join(program, "QIV.INI"), "w", newline="") as f:
            f.write("[Database]\r\nCurrentDB=%s\r\n" % os.path.join(view, "BOOKS"))
        app, main = qiv_common.start(j, program)
        if main.name != "QIV - BOOKS (read-only)":
            raise JourneyFailure("the main window is titled %r" % main.name)
        # Catalog Maintenance: each writing command says why it does nothing.
        app.menu("File", "Catalog Maintenance")
        maint = app.window("Catalog Maintenance")
        catalogs = maint.find("list", "Catalogs")
        catalogs.find("list item", re.compile("^BOOKS")).click()
        for button, what in (("Delete", "It was not deleted."), ("Edit Catalog", "Its format was not changed."),
                             ("Reserve Space", "No space was reserved in it.")):
            maint.button(button).press()
            said = app.answer("OK", title=re.compile("^QIV$"))
            if said != "The catalog BOOKS is read-only. " + what:
                raise JourneyFailure("%s said %r" % (button, said))
        if not any(i.startswith("BOOKS") for i in catalogs.items()):
            raise JourneyFailure("BOOKS is no longer listed: %r" % catalogs.items())
        app.close(maint, "Save / Exit", then=main)
        with open(os.path.join(program, "QIV.INI"), newline="") as f:
            if "CurrentDB=%s" % os.path.join(view, "BOOKS") not in f.read():
                raise JourneyFailure("QIV.INI no longer names the catalog")
        if main.name != "QIV - BOOKS (read-only)":
            raise JourneyFailure("after Catalog Maintenance the main window is titled %r" % main.name)
        # Browsing works: the entry is shown.
        app.menu("View", "Previous")
        if main.entry("Line 1").text.rstrip() != "Dune":
            raise JourneyFailure("entry 1 shows %r" % main.entry("Line 1").text)
        # A new entry typed and saved: the box says why it cannot be.
        app.key("F7")
        app.type("Emma")
        app.key("F5")
        said = app.answer("OK")
        if "read-only" not in said or "cannot be saved" not in said:
            raise JourneyFailure("Save Entry said %r" % said)
        if main.entry("Line 1").text != "Emma":
            raise JourneyFailure("after the refused save the box holds %r" % main.entry("Line 1").text)
        app.check()
        # Exit with the typed text: asked; Cancel keeps the window and text.
        app.menu("File", "Exit")
        said = app.answer("Cancel")
        if "will be lost" not in said:
            raise JourneyFailure("File > Exit with typed text said %r" % said)
        app.check()
        if main.entry("Line 1").text != "Emma":
            raise JourneyFailure("after Cancel the box holds %r" % main.entry("Line 1").text)
        app.menu("File", "Exit")
        app.answer("OK")
        end = app.window("QIV")
        end.button("EXIT").press(ending=True)
        rc = app.wait_exit()
        if rc != 0:
            raise JourneyFailure("the program ended with status %d" % rc)
        out = j.run([j.program("qivdump"), "show", view, "BOOKS"])
        if "EntryCount\t1" not in out or "Emma" in out:
            raise JourneyFailure("the catalog on the read-only disk reads:\n%s" % out)
    if disks.files_of(cats) != before:
        raise JourneyFailure("the catalog's files changed")
