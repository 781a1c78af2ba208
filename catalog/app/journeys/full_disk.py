"""A catalog on a disk that fills up. The memo editor: OK says "Disk full",
the editor stays open with the text, the memo file keeps whole records
only; with room again OK stores the memo. The sort: its box names the index
file and says the disk is full, the next says the catalog was not sorted;
the catalog stays unsorted. Sorted with
room and sorted again on the full disk: every file stays as it was. Search
& Replace on the full disk: told why, and every file stays as it was. A new
entry of the sorted catalog saved on the full disk: the box names the index
file and the reason, every file stays as it was, the text stays on the
screen, and File > Exit asks before dropping it; with room again it is
saved and listed once. A Quick View title edit closed on the full disk:
the box names the title index and says the disk is full, and the entry,
the count and every keyed line's keys still agree. qivdump append into an
unsorted catalog on the full disk: it fails and says so, and once there is
room the next open finds the count, the entries and every keyed line's keys
in agreement."""
import os
import re
import subprocess

import disks
import journey
import qiv_common
from journey import JourneyFailure

NOTE = "Written once there was room."

with journey.Journey() as j:
    program = j.folder("program")
    disk = j.folder("disk")
    dump = j.program("qivdump")
    with disks.small_tmpfs(disk, 512 * 1024):
        qiv_common.make_books(j, disk, [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "8.00", "1"],
                                        ["Argo", "Homer", "5.00", "2"]])
        # Two memos: the next record crosses into a page the disk must give.
        j.run([dump, "memo", disk, "BOOKS", "1", "first"])
        j.run([dump, "memo", disk, "BOOKS", "2", "second"])
        mem = os.path.join(disk, "BOOKS.MEM")
        memo_before = open(mem, "rb").read()
        with open(os.path.join(program, "QIV.INI"), "w", newline="") as f:
            f.write("[Database]\r\nCurrentDB=%s\r\n" % os.path.join(disk, "BOOKS"))
        app, main = qiv_common.start(j, program)
        app.menu("View", "Previous")  # entry 3
        if main.entry("Line 1").text.rstrip() != "Argo":
            raise JourneyFailure("the last entry shows %r" % main.entry("Line 1").text)

        disks.fill(disk)
        app.menu("Edit", "Memo")
        memo = app.window("Edit Memo")
        box = memo.find("text", "Memo")
        box.focus()
        app.type(NOTE)
        memo.button("OK").press()
        said = app.answer("OK", title="QIV")  # the box over the editor
        if "Disk full" not in said:
            raise JourneyFailure("OK on a full disk said %r" % said)
        memo = app.window("Edit Memo")
        if memo.find("text", "Memo").text != NOTE:
            raise JourneyFailure("after the failed OK the editor holds %r" % memo.find("text", "Memo").text)
        if open(mem, "rb").read() != memo_before:
            raise JourneyFailure("the failed memo left %d bytes in the memo file, %d before" % (
                os.path.getsize(mem), len(memo_before)))
        disks.unfill(disk)
        app.close(memo, "OK", then=main)

        # The sort on a full disk: the box says which file and why.
        disks.fill(disk)
        app.menu("Utilities", "Sort")
        setup = app.window("Sort Setup")
        setup.find("combo box", "Line").choose("Title")
        setup.button("Add").press()
        setup.button("OK").press()
        said = app.answer("OK", title="ERROR OPENING INDEX FILE")
        if "sortidx.wdx" not in said or "Disk full" not in said:
            raise JourneyFailure("the index box said %r" % said)
        said = app.answer("OK", title="QIV")
        if "The catalog was not sorted" not in said:
            raise JourneyFailure("after the index box the sort said %r" % said)
        app.check()
        journey.wait_for(app, "the status bar saying UNSORTED",
                         lambda: "UNSORTED" in [l.text.strip() for l in main.find_all("label")])
        disks.unfill(disk)

        # Sorted with room; sorted again on a full disk: nothing changes.
        def files():
            return {k: v for k, v in disks.files_of(disk).items() if k != ".fill"}

        def changes(now, was):
            out = []
            for k in sorted(set(now) | set(was)):
                a, b = now.get(k, b""), was.get(k, b"")
                if a != b:
                    at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
                    out.append("%s (%d bytes, %d before, first change at %d: %r)" % (k, len(a), len(b), at, a[at:at + 40]))
            return out

        def labels():
            return [l.text.strip() for l in main.find_all("label")]

        def sort_by_title():
            app.menu("Utilities", "Sort")
            setup = app.window("Sort Setup")
            setup.find("combo box", "Line").choose("Title")
            setup.button("Add").press()
            setup.button("OK").press()

        sort_by_title()
        journey.wait_for(app, "the status bar saying SORTED", lambda: "SORTED" in labels())
        sorted_files = files()
        disks.fill(disk)
        app.menu("Utilities", "Sort")
        app.window("Sort Setup").button("OK").press()  # the title stays the level
        said = app.answer("OK", title="ERROR OPENING INDEX FILE")
        if "sortidx.wdx" not in said or "Disk full" not in said:
            raise JourneyFailure("the sort on a full disk said %r" % said)
        said = app.answer("OK", title="QIV")
        if "The catalog was not sorted" not in said:
            raise JourneyFailure("after the index box the sort on a full disk said %r" % said)
        app.check()
        if files() != sorted_files:
            raise JourneyFailure("the failed sort changed %s" % changes(files(), sorted_files))
        if "SORTED" not in labels():
            raise JourneyFailure("after the failed sort the status bar shows %r" % labels())

        # Search & Replace in the title line on the full disk: the index box
        # says why, every entry is written back, and every file is as it was.
        app.menu("View", "Search & Replace")
        replace = app.window("Search and Replace")
        replace.find("text", "Search For:").set_text("Dune")
        replace.find("text", "Replace With:").set_text("Dunes of Arrakis")
        replace.find("radio button", "Field Replace").press()
        replace.find("combo box", "Field").choose("Title")
        replace.button("OK").press()
        app.wait_closed(replace)
        boxes = [app.answer("OK")]
        while "Nothing was replaced" not in boxes[-1] and len(boxes) < 4:  # a box per keyed line's index
            boxes.append(app.answer("OK"))
        if "Disk full" not in boxes[0] or "Nothing was replaced" not in boxes[-1]:
            raise JourneyFailure("the replace on a full disk said %r" % boxes)
        app.check()
        if files() != sorted_files:
            raise JourneyFailure("the failed replace changed %s" % changes(files(), sorted_files))

        # A new entry on the full disk: refused with its reason, nothing
        # left behind, and Exit asks before the typed entry goes.
        app.key("F7")
        app.type("Zola Typed Title")
        app.key("F5")
        said = app.answer("OK")  # once, however many indexes failed
        if "was not saved" not in said or "Disk full" not in said or "The text typed is kept" not in said:
            raise JourneyFailure("saving on a full disk said %r" % said)
        app.check()
        if files() != sorted_files:
            raise JourneyFailure("the failed save changed %s" % changes(files(), sorted_files))
        if main.entry("Line 1").text != "Zola Typed Title":
            raise JourneyFailure("after the failed save the box holds %r" % main.entry("Line 1").text)
        app.menu("File", "Exit")
        said = app.answer("Cancel")
        if "could not be saved" not in said:
            raise JourneyFailure("File > Exit after the failed save said %r" % said)
        app.check()
        disks.unfill(disk)
        app.key("F5")
        app.check()

        # A Quick View cell edit on the full disk, written at Close: the box
        # names the title index and the reason, and the entry keeps its title.
        app.menu("Reports", "Report Options")
        said = app.answer("OK", title="QIV")
        if "No report format selected" not in said:
            raise JourneyFailure("Report Options said %r" % said)
        options = app.window("Select Report Options")
        options.find("radio button", "&Quick View").check()
        app.close(options, "OK", then=main)
        qiv_common.list_range(app, 1, 4)
        view = app.window("Quick View")
        cell = view.find("table", "Entries").find("table cell", "Argo")
        app.keys_to(view)
        cell.click()  # the edit box opens over the cell, its text selected
        journey.wait_for(app, "the title of entry 3 made the current cell",
                         lambda: cell._state(journey.pyatspi.STATE_FOCUSED))
        disks.fill(disk)
        app.type("Argonauts")
        view.button("Close").press()
        said = app.answer("OK", title="QIV")
        if "BOOKSX00.WDX" not in said or "Disk full" not in said:
            raise JourneyFailure("the cell edit on a full disk said %r" % said)
        app.wait_closed(view)
        disks.unfill(disk)
        app.check()
        qiv_common.quit(app)
        keys = j.run([dump, "keys", disk, "BOOKS", "0"])
        if keys.count("Zola Typed Title") != 1 or len(keys.splitlines()) != 4:
            raise JourneyFailure("the title index holds:\n%s" % keys)
        out = j.run([dump, "show", disk, "BOOKS"])
        count = int([l for l in out.splitlines() if l.startswith("EntryCount\t")][0].split("\t")[1])
        entries = [l.split("\t") for l in out.splitlines() if re.match(r"\d+\t", l)]
        if count != len(entries) or [e[5] for e in entries if e[0] == "3"] != ["Argo"]:
            raise JourneyFailure("after the failed cell edit the catalog holds:\n%s" % out)
        for line in (0, 1):
            keys = j.run([dump, "keys", disk, "BOOKS", str(line)])
            want = sorted((e[5 + line][:24].rstrip(), e[0]) for e in entries if float(e[1]) == 5)
            held = sorted((k.split("\\x01")[0].rstrip(), n) for k, n in (l.split("\t") for l in keys.splitlines()))
            if held != want:  # a sorted catalog's title key: the title, blanks and \x01
                raise JourneyFailure("entries %r, line %d's index holds:\n%s" % (want, line, keys))
        if os.path.exists(os.path.join(disk, "BOOKS.SAVING")):
            raise JourneyFailure("the next open left BOOKS.SAVING")

        data = open(mem, "rb").read()
        if len(data) % 1420 != 0 or NOTE.encode("cp1252") not in data:
            raise JourneyFailure("the memo file holds %d bytes%s" % (
                len(data), "" if NOTE.encode("cp1252") in data else ", without the memo"))
        out = j.run([dump, "show", disk, "BOOKS"])
        entry = [l.split("\t") for l in out.splitlines() if l.startswith("3\t")][0]
        if float(entry[4]) != 3:
            raise JourneyFailure("entry 3 names memo %r, not 3" % entry[4])
        if "SortFlag\t1" not in out:
            raise JourneyFailure("the catalog is not sorted on disk:\n%s" % out)

        # A bulk load on the full disk: whatever part of it reached the
        # disk, the next open finds entries, count and keys agreeing.
        j.run([dump, "new", disk, "PLAIN", "20,10"])
        j.run([dump, "type", disk, "PLAIN", "0", "3"])
        j.run([dump, "type", disk, "PLAIN", "1", "3"])
        j.run([dump, "append", disk, "PLAIN"], input="".join("Title %02d|Who %02d\n" % (i, i) for i in range(30)))
        disks.fill(disk)
        got = subprocess.run([dump, "append", disk, "PLAIN"], input="Late one|X\nLate two|Y\n", capture_output=True,
                             text=True)
        if got.returncode != 1:
            raise JourneyFailure("append on a full disk exited %d: %s" % (got.returncode, got.stderr))
        disks.unfill(disk)
        out = j.run([dump, "show", disk, "PLAIN"])
        count = int([l for l in out.splitlines() if l.startswith("EntryCount\t")][0].split("\t")[1])
        if count not in (30, 32):
            raise JourneyFailure("after the failed append the count is %d" % count)
        for line in ("0", "1"):
            keys = j.run([dump, "keys", disk, "PLAIN", line])
            if len(keys.splitlines()) != count:
                raise JourneyFailure("%d entries, line %s's index holds:\n%s" % (count, line, keys))
        if os.path.exists(os.path.join(disk, "PLAIN.SAVING")):
            raise JourneyFailure("the repair left PLAIN.SAVING")
