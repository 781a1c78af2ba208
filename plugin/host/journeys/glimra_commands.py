"""Every command the plug-in offers, typed into the host's command line one
after the other as a person tries them: each answers in the output, the
window stays usable after each, and "quit" ends the host cleanly."""
import os
import re

import journey
from journey import JourneyFailure, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "..", "scripts", "make-glimra-examples.py")

# The plug-in's commands without an argument, as PluginRun calls them.
# The shape and the tray commands get their file first, as the plug-in's
# own examples give it (the plug-in keeps one file at a time).
COMMANDS = ["Copyright", "GetInfo", "GetShortInfo", "GetType", "GetNumInstances", "HasIntDlg", "Interface",
            "DateFormat", "GetData", "GetFile",
            "region$ = '<Embedded>/Triangle.rgn'", 'PluginSet ("Window","region$")', "SetRegion",
            "icon$ = '<Embedded>/Butterfly.ico'", 'PluginSet ("Window","icon$")',
            "UpdateTrayIcon", "UpdateTrayIconTooltip", "TrayIconIsMinimized"]
# MinimizeToTrayIcon hides the window behind the tray icon, and a simulated
# icon can only be clicked from a script: the demo journey covers it.


with journey.Journey() as j:
    embedded = j.folder("embedded")
    j.run(["/usr/bin/python3", EXAMPLES, embedded, "--width", "400", "--height", "320"])
    app = j.start(["--tray", "simulated"], env={"TMPDIR": embedded})
    win = app.window(re.compile("^Glimra host"))
    out = win.find("text", "Output")
    command = win.entry("Command")
    for name in COMMANDS:
        line = 'PluginRun ("Window","%s")' % name if name.isalpha() else name
        seen = out.text.count("> " + line)
        command.type(line)
        app.key("Return")
        wait_for(app, name + " answered", lambda: out.text.count("> " + line) > seen)
        app.check()
    shown = out.text
    if re.search(r"error|unknown", shown, re.I) or "SetRegion -> 1" not in shown:
        raise JourneyFailure("a command failed:\n%s" % shown)
    command.type("quit")
    app.key("Return")
    if app.wait_exit() != 0:
        raise JourneyFailure("quit ended the host with a failure")
