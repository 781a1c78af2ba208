"""The set-up steps the archive manager's journeys share: a started
program with its file type registered, a file picked through one of the
File menu's dialogs, and the classic style's detailed list."""
import re


def start_registered(j, args=(), caption="Arvok"):
    """Registers the program (so it asks no association question), starts
    it with args and waits for its main window, titled caption."""
    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start(args)
    app.window(caption)
    return app


def pick_file(app, item, title, path):
    """File > item, path typed into the file dialog titled title, Return;
    waits until the dialog has closed."""
    app.menu("File", item)
    dlg = app.window(title)
    dlg.entry(re.compile("^File name")).type(path)
    app.key("Return")
    app.wait_closed(dlg)


def classic_details(app, main):
    """Customize's Classic style, then View > Details: every file is a row
    of its own. Returns the main window, titled main."""
    app.menu("Tools", "Customize")
    cust = app.window("Customize")
    cust.find("radio button", re.compile("^Classic")).check()
    app.close(cust, "OK")
    app.window(main)
    app.menu("View", "Details")
    return app.window(main)
