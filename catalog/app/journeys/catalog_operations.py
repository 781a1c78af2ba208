"""Catalog Maintenance's commands on a catalog with entries: Rename,
Backup, Reserve Space, Import D&Base of a table written with python3-dbf
in the DOS code page 850, Delete; each checked on disk (qivdump, the files of the folder)."""
import glob
import os
import re
import subprocess

import dbf

import journey
import qiv_common
from journey import JourneyFailure

# The program's boxes carry its name.
BOX = re.compile("^QIV$")

with journey.Journey() as j:
    program = j.folder("program")
    dump = j.program("qivdump")
    qiv_common.make_books(j, program, [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]])
    # The table to import, beside the catalogs, where the chooser opens; its
    # text is in code page 850, as its language-driver byte says.
    people = dbf.Table(os.path.join(program, "people.dbf"), "NAME C(20); CITY C(15)", dbf_type="db3",
                       codepage="cp850")
    people.open(dbf.READ_WRITE)
    for row in (("Ada N\u00fa\u00f1ez", "London"), ("Grace Garc\u00eda", "Arlington")):
        people.append(row)
    people.close()

    app, main = qiv_common.start(j, program)
    app.menu("File", "Catalog Maintenance")
    maint = app.window("Catalog Maintenance")
    catalogs = maint.find("list", "Catalogs")

    def listed():
        return [re.sub(r"\s+", " ", i).strip() for i in catalogs.items()]

    def ask_name(caption, name):
        ask = app.window(caption)
        ask.entry("Enter New Catalog Name").type(name)
        ask.button("OK").press()
        app.wait_closed(ask)

    # Rename BOOKS (the open catalog) to SHELF: every file follows.
    maint.button("Rename").press()
    ask_name("Rename Catalog", "shelf")
    journey.wait_for(app, "SHELF listed (%r)" % listed(), lambda: "SHELF 2" in listed())
    left = sorted(os.path.basename(f) for f in glob.glob(os.path.join(program, "BOOKS*")))
    if left:
        raise JourneyFailure("files of the old name are left: %r" % left)
    if maint.find("label", re.compile("^SHELF$")).text != "SHELF":
        raise JourneyFailure("the current catalog is not shown as SHELF")

    # Backup: the outside program copies it into a dated folder.
    maint.button("Backup").press()
    journey.wait_for(app, "a backup of SHELF", lambda: glob.glob(os.path.join(program, "backup", "SHELF-*", "SHELF.DAT")))

    # The backup program says where, in a box of its own: OK, as a person
    # clicks it.
    def backup_box():
        got = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--classname", "qivback"],
                             capture_output=True, text=True, stdin=subprocess.DEVNULL)
        return got.stdout.split()

    journey.wait_for(app, "the backup program's box", backup_box)
    app.xdotool("windowfocus", "--sync", backup_box()[-1])
    app.key("Return")
    # The window takes commands again once the backup program has ended.
    journey.wait_for(app, "Catalog Maintenance usable after the backup", lambda: maint.button("Reserve Space").sensitive)

    # Reserve Space for 10 entries: the entries file grows, the count stays.
    before = os.path.getsize(os.path.join(program, "SHELF.DAT"))
    maint.button("Reserve Space").press()
    ask = app.window("Reserve Space")
    app.type("10")
    ask.button("OK").press()
    app.wait_closed(ask)
    said = app.answer("Yes", title=BOX)
    if "K will be used. Proceed?" not in said:
        raise JourneyFailure("Reserve Space asked %r" % said)
    journey.wait_for(app, "the entries file grown", lambda: os.path.getsize(os.path.join(program, "SHELF.DAT")) > before)

    # Import D&Base: the table becomes the catalog PEOPLE.
    maint.button("Import DBase").press()
    chooser = app.window("Open")
    chooser.find("list", "Files").find("list item", "people.dbf").click()
    chooser.button("OK").press()
    app.wait_closed(chooser)
    ask_name("New Catalog", "people")
    said = app.answer("OK", title=BOX)
    if "2 Records" not in said:
        raise JourneyFailure("the import said %r" % said)
    journey.wait_for(app, "PEOPLE listed (%r)" % listed(), lambda: "PEOPLE 2" in listed())

    # Delete SHELF, the open catalog.
    catalogs.find("list item", re.compile("^SHELF")).click()
    maint.button("Delete").press()
    said = app.answer("Yes", title=BOX)
    if "Really want to delete catalog SHELF?" not in said:
        raise JourneyFailure("Delete asked %r" % said)
    journey.wait_for(app, "SHELF gone from the list (%r)" % listed(), lambda: not any(i.startswith("SHELF") for i in listed()))
    app.close(maint, "Save / Exit", then=main)
    app.quit()  # no catalog is open now: no exit picture

    problems = []
    left = sorted(os.path.basename(f) for f in glob.glob(os.path.join(program, "SHELF*")))
    if left:
        problems.append("the deleted catalog's files are left: %r" % left)
    out = j.run([dump, "show", program, "PEOPLE"])
    for word in ("Ada N\u00fa\u00f1ez", "London", "Grace Garc\u00eda", "Arlington"):
        if word not in out:
            problems.append("%s is not in the imported catalog" % word)
    backup = glob.glob(os.path.join(program, "backup", "SHELF-*"))[0]
    out = j.run([dump, "show", backup, "SHELF"])
    if "Dune" not in out or "Austen" not in out:
        problems.append("the backup does not hold the entries:\n" + out)
    if problems:
        raise JourneyFailure("; ".join(problems))
