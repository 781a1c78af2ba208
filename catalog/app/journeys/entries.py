"""Entries typed, saved, edited, deleted and undeleted, the program
restarted: after every step the entries file and the title index on disk are
read back with qivdump (an entry's status is 5 when active, 9 when deleted;
a deleted entry has no keys). Clear (F7) leaves the focus in the first line,
so Enter moves down the lines instead of pressing a button."""
import re

import journey
import qiv_common
from journey import JourneyFailure, wait_for

ACTIVE, DELETED = "5", "9"

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program)
    dump = j.program("qivdump")

    def shown():
        return j.run([dump, "show", program, "BOOKS"])

    def stored(n):
        """Entry n as stored: status, then lines 0 to 20."""
        for line in shown().splitlines():
            fields = line.split("\t")
            if fields[0] == str(n):
                return fields[1], fields[5:]
        raise JourneyFailure("no entry %d on disk:\n%s" % (n, shown()))

    def title_keys():
        """The entry numbers the title index holds, by key."""
        keys = {}
        for line in j.run([dump, "keys", program, "BOOKS", "0"]).splitlines():
            key, entry = line.rsplit("\t", 1)
            keys.setdefault(key.strip().upper(), []).append(int(entry))
        return keys

    def on_disk(app, n, status, what):
        """Waits until entry n has the status on disk and its title key is
        in the title index while it is active, gone while it is deleted (the
        entry is written before its keys)."""
        def done():
            held, lines = stored(n)
            return held == status and (n in title_keys().get(lines[0].strip().upper(), [])) == (status == ACTIVE)
        try:
            wait_for(app, "entry %d %s on disk" % (n, what), done)
        except JourneyFailure:
            raise JourneyFailure("entry %d %s: on disk status %s (want %s), title keys %r" % (
                n, what, stored(n)[0], status, title_keys()))

    app, main = qiv_common.start(j, program)
    # Two new entries, typed line by line with Enter between them.
    for n, (title, author) in enumerate((("Dune", "Herbert"), ("Emma", "Austen")), 1):
        app.key("F7")
        app.type(title)
        app.key("Return")
        app.type(author)
        if main.entry("Line 1").text != title or main.entry("Line 2").text != author:
            raise JourneyFailure("typed %r/%r, the boxes show %r/%r" % (
                title, author, main.entry("Line 1").text, main.entry("Line 2").text))
        app.menu("Edit", "Save Entry")
        app.check()
        on_disk(app, n, ACTIVE, "saved")
    # Entry 1 edited: Previous twice shows it.
    app.menu("View", "Previous")
    app.menu("View", "Previous")
    box = main.entry("Line 2")
    if box.text.rstrip() != "Herbert":
        raise JourneyFailure("entry 1 shows %r" % box.text)
    box.type("F. Herbert")
    app.menu("Edit", "Save Entry")
    wait_for(app, "entry 1's edit on disk", lambda: stored(1)[1][1].rstrip() == "F. Herbert")
    # Entry 2 deleted, then undeleted, then deleted again; entry 1 stays.
    app.menu("View", "Next")
    for item, status, what in (("Delete Entry", DELETED, "deleted"), ("Undelete Entry", ACTIVE, "undeleted"),
                               ("Delete Entry", DELETED, "deleted again")):
        app.menu("Edit", item)
        on_disk(app, 2, status, what)
        if status == DELETED:
            main.find("label", "DELETED")  # the status bar says so
    app.check()
    on_disk(app, 1, ACTIVE, "left alone")
    qiv_common.quit(app)

    before = shown()
    # The restart: the entries are read back as saved, entry 2 still deleted.
    app, main = qiv_common.start(j, program)

    def select(n):
        app.menu("View", "Select Number")
        ask = app.window("Select Number")
        app.type(str(n))
        app.key("Return")
        app.wait_closed(ask)

    select(1)
    if main.entry("Line 2").text.rstrip() != "F. Herbert":
        raise JourneyFailure("after the restart entry 1 shows %r" % main.entry("Line 2").text)
    select(2)
    main.find("label", "DELETED")
    if shown() != before:
        raise JourneyFailure("the restart changed the catalog:\n%s\n---\n%s" % (before, shown()))
    # Delete on a deleted entry saves the screen: the entry comes back
    # active, with the edit typed over it and its key.
    main.entry("Line 2").type("J. Austen")
    app.menu("Edit", "Delete Entry")
    on_disk(app, 2, ACTIVE, "saved by Delete")
    if stored(2)[1][1].rstrip() != "J. Austen":
        raise JourneyFailure("Delete on a deleted entry did not save the screen: %r" % stored(2)[1][:2])
    qiv_common.quit(app)
    out = shown()
    problems = [w for w in ("F. Herbert", "Dune", "Emma", "J. Austen") if w not in out]
    if problems:
        raise JourneyFailure("missing on disk: %r\n%s" % (problems, out))
    print(out)
