"""A keyboard macro recorded in Utilities > Setup Macro (Alt + 2: a title,
Enter, an author, Enter, a price) and played on a cleared screen with
Alt+2; the entry it typed saved and read back with qivdump, the macro file
read back with python."""
import os

import journey
import qiv_common
from journey import JourneyFailure

MACRO = "Foundation<Enter>Asimov<Enter>9.99"

with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [["Dune", "Herbert", "12.50", "3"]])
    app, main = qiv_common.start(j, program)
    app.menu("Utilities", "Setup Macro")
    editor = app.window("Edit Macro")
    editor.find("combo box", "Macro key").choose("Alt + 2")
    editor.entry("Macro Text").type(MACRO)
    editor.button("Save").press()
    app.check()
    app.close(editor, "Exit", then=main)

    # Macro 1 (Alt + 2) is the second 70-byte record of the macro file.
    with open(os.path.join(program, "BOOKS.MCR"), "rb") as f:
        stored = f.read()
    if len(stored) != 2100 or b"Foundation" not in stored[70:138] or b"Asimov" not in stored[70:138]:
        raise JourneyFailure("the macro file holds %r" % stored[:210])

    # No window manager here gives the main window the keys back.
    app.keys_to(main)
    app.key("F7", "alt+2")
    journey.wait_for(app, "the macro typed into the lines", lambda: [main.entry("Line %d" % n).text.strip()
                                                                      for n in (1, 2, 3)] == ["Foundation", "Asimov", "9.99"])
    app.menu("Edit", "Save Entry")
    app.check()
    qiv_common.quit(app)

    out = j.run([j.program("qivdump"), "show", program, "BOOKS"])
    entry = [l.split("\t") for l in out.splitlines() if l.startswith("2\t")]
    if not entry or entry[0][5:8] != ["Foundation", "Asimov", "9.99"]:
        raise JourneyFailure("entry 2 on disk: %r" % entry)
