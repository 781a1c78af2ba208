"""Every menu item of the main window chosen once, on a catalog with
entries: each window it opens must be usable and close again (Escape, as a
person leaves a window), and the main window must be usable afterwards.
With JOURNEY_SCREENSHOTS set, each window is kept as a picture in the
journey's output folder. The help pages go to the desktop's opener: the
pages it was handed are checked, and the box when nothing opens them."""
import os
import re

import journey
import qiv_common
from journey import JourneyFailure

ENDING = {"Exit"}

def titled_windows(app, main, what):
    """The titles of the windows in front of the main window, once each of
    them has its title: the screen lists a window the moment it shows, a
    moment before its title is set, and a window a command shows while it
    works (a progress window) may close by itself in between. A window that
    stays without a title fails."""
    seen = []

    def titled():
        try:
            names = [w.name for w in app.windows() if w.name != main.name]
        except Exception as e:
            if not journey._gone(e):
                raise
            return False
        seen[:] = names
        return all(names)

    try:
        journey.wait_for(app, "%s: every window opened has its title" % what, titled)
    except JourneyFailure as e:
        raise JourneyFailure("%s; windows in front: %r" % (e, seen))
    return seen


with journey.Journey() as j:
    program = j.folder("program")
    qiv_common.make_books(j, program, [["Dune", "Herbert", "12.50", "3"], ["Emma", "Austen", "7.25", "2"]])
    app, main = qiv_common.start(j, program)
    app.menu("View", "Previous")
    seen = []
    bar = main.find("menu bar")
    tops = [m.name for m in bar.children() if m.role in ("menu", "menu item")]
    for top in tops:
        menu = [m for m in main.find("menu bar").children() if m.name == top][0]
        kids = menu.children()
        if kids and kids[0].role in ("menu", "popup menu"):
            kids = kids[0].children()
        items = [(k.name, k.sensitive) for k in kids
                 if k.role in ("menu item", "check menu item", "radio menu item") and k.name]
        for name, sensitive in items:
            caption = journey._norm(name)
            if not sensitive or caption in ENDING:
                continue
            app.menu(top, name, window=main)
            opened = []
            # Whatever opened is left with Escape, a window at a time
            # (a dialog may open another over it).
            for _ in range(6):
                front = titled_windows(app, main, "%s > %s" % (top, caption))
                if not front:
                    break
                win = app.window(front[0])
                opened.append(win.name)
                if os.environ.get("JOURNEY_SCREENSHOTS"):  # for a person to look at
                    j.screenshot(re.sub(r"[^A-Za-z0-9]+", "_", "%s_%s_%d" % (top, caption, len(opened))))
                app.close(win)
            else:
                raise JourneyFailure("%s > %s: windows keep opening: %r" % (top, caption, opened))
            why = main.usable()
            if why:
                raise JourneyFailure("after %s > %s: %s" % (top, caption, why))
            app.check()
            seen.append("%s > %s%s" % (top, caption, (" (" + ", ".join(opened) + ")") if opened else ""))
    print("\n".join(seen))
    if len(seen) < 20:
        raise JourneyFailure("only %d menu items were chosen: %r" % (len(seen), seen))
    pages = [re.sub(r"^file://.*/share/qiv/", "", p) for p in j.opened()]
    if pages != ["help/index.html", "help/manual.html"]:
        raise JourneyFailure("the help pages handed over: %r" % j.opened())
    # When nothing opens a help page, the program says so.
    j.opener_fails()
    for item in ("Contents", "Online User's Manual"):
        app.menu("Help", item, window=main)
        text = app.answer("OK")
        if text != "Could not open QIV Web Page. Err = 31":
            raise JourneyFailure("Help > %s without an opener says %r" % (item, text))
        app.check()
    qiv_common.quit(app)
