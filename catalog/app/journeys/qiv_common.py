"""What the catalog manager's journeys share: a program folder holding a
catalog made with qivdump, and the program started past its start picture."""
import os
import re

import journey

# The books catalog: title and author keyed, price totaled, a wide line 21
# for the names of attachments.
WIDTHS = [30, 24, 8, 4] + [0] * 16 + [64]
NAMES = ["Title", "Author", "Price", "Copies"]


def make_books(j, program, entries=(), widths=WIDTHS):
    """BOOKS in the program folder, made the current catalog; entries are
    lists of line texts."""
    dump = j.program("qivdump")
    j.run([dump, "new", program, "BOOKS", ",".join(str(w) for w in widths)])
    for i, n in enumerate(NAMES):
        j.run([dump, "name", program, "BOOKS", str(i), n])
    j.run([dump, "type", program, "BOOKS", "0", "3"])
    j.run([dump, "type", program, "BOOKS", "1", "3"])
    j.run([dump, "type", program, "BOOKS", "2", "4"])
    if entries:
        j.run([dump, "append", program, "BOOKS"], input="".join("|".join(e) + "\n" for e in entries))
    with open(os.path.join(program, "QIV.INI"), "w", newline="") as f:
        f.write("[Database]\r\nCurrentDB=%s\r\n" % os.path.join(program, "BOOKS"))


def start(j, program, env=None):
    """The program on its main window."""
    app = j.start(env=dict(env or {}, QIV_PROGRAM_DIR=program))
    first = app.window(re.compile("^(|QIV.*)$"))
    if first.name == "":
        first.click()
    return app, app.window(re.compile("^QIV"))


def quit(app):
    """File > Exit; with a catalog open the exit picture shows, and its EXIT
    button ends the program, with status 0."""
    app.menu("File", "Exit")
    end = app.window("QIV")
    end.button("EXIT").press(ending=True)
    rc = app.wait_exit()
    if rc != 0:
        raise journey.JourneyFailure("the program ended with status %d" % rc)


def name_prompt(app, window, button, caption, label, name):
    """Presses a button that asks for a name, and answers the prompt."""
    window.button(button).press()
    ask = app.window(caption)
    ask.entry(label).type(name)
    ask.button("OK").press()
    app.wait_closed(ask)


def destination(app, main, caption):
    """Reports > Report Options: the listings' destination by its caption."""
    app.menu("Reports", "Report Options")
    options = app.window("Select Report Options")
    options.find("radio button", caption).check()
    app.close(options, "OK", then=main)


def list_range(app, first, last):
    """View > List Range from entry first to entry last."""
    app.menu("View", "List Range")
    ask = app.window("List Range")
    ask.entry("Start #").type(str(first))
    ask.entry("End #").type(str(last))
    ask.button("OK").press()
    app.wait_closed(ask)


def ascii_listing(app, path, count):
    """Names the ASCII file in the file dialog of a listing and answers the
    box that follows, which must count the entries; the file's text."""
    files = app.dialog()
    files.entry(re.compile("^File name")).type(path)
    app.key("Return")
    app.wait_closed(files)
    said = app.answer("OK")
    if "Wrote" not in said or "%d entries" % count not in said:
        raise journey.JourneyFailure("after the ASCII listing the box said %r" % said)
    with open(path, encoding="cp1252") as f:
        return f.read()


def print_to_file(app, main, path):
    """File > Printer Setup: the printer writes a PDF file."""
    app.menu("File", "Printer Setup")
    setup = app.window("Print")
    setup.entry("Output file:").type(path)
    app.close(setup, "OK", then=main)


def printed_listing(app, title, count):
    """Answers the title prompt and the box after a listing sent to the
    printer, which must count the entries."""
    ask = app.window("Report Title")
    app.type(title)
    ask.button("OK").press()  # Enter would cancel: Cancel is the default
    app.wait_closed(ask)
    said = app.answer("OK", title="QIV")
    if "Printed" not in said or "%d entries" % count not in said:
        raise journey.JourneyFailure("after the printed listing the box said %r" % said)


def pdf_text(path):
    import subprocess
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout


def read_format(path):
    """A report format file: 22 fields (lines 1 to 21 and the entry number)
    as (width, row, column, lines per entry), and the options' first number."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != 23 * 12:
        raise journey.JourneyFailure("%s holds %d bytes" % (path, len(data)))
    records = [struct.unpack_from("<4h", data, 12 * i + 2) for i in range(23)]
    return records[:22], records[22][0]


def format_names(program):
    """The report format files of the program folder, without .FMT."""
    return sorted(f[:-4] for f in os.listdir(program) if f.upper().endswith(".FMT"))


def click_at(app, element, dx, dy):
    """A mouse click dx, dy pixels from the element's top left corner."""
    import pyatspi
    x, y, _, _ = app._call(lambda: element.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    app.xdotool("mousemove", "--sync", str(x + dx), str(y + dy))
    app.xdotool("click", "1")


def extents(app, element):
    import pyatspi
    return app._call(lambda: element.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def sort_levels(staircase):
    """The line names the Sort Setup's staircase shows. It is built anew on
    each Add: a label can go while it is being read, and the next look reads
    the new ones."""
    try:
        return [l.text.strip() for l in staircase.find_all("label") if l.text.strip()]
    except Exception as e:
        if not journey._gone(e):
            raise
        return []
