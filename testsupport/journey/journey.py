"""Drives a real program as a person does, through its accessibility tree.

Run by run_journey.py (which gives the journey an X server and buses of its
own); see testsupport/README.md. In short:

    import journey

    with journey.Journey() as j:
        app = j.start(env={"QIV_PROGRAM_DIR": j.folder("program")})
        main = app.window("QIV")
        app.menu("File", "Catalog Maintenance")
        maint = app.window("Catalog Maintenance")
        maint.find("push button", "New").press()
        ...
        app.close(maint)            # and the main window is usable again
        app.quit()

Every wait polls the tree up to a limit and fails the journey when the
limit passes; none sleeps a fixed time. A press answers at once even when
it opens a modal window. The journey fails, with a screenshot and the
accessibility tree in $JOURNEY_OUTPUT, when the program crashed or ended,
did not answer a query within HANG_LIMIT seconds, or showed a window that
is disabled or behind another.
"""
import ctypes
import os
import re
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import dbus
import dbus.bus
import dbus.exceptions
import dbus.lowlevel
import pyatspi
from gi.repository import Atspi

WAIT_LIMIT = 20.0  # seconds a window or control may take to appear
HANG_LIMIT = 20.0  # seconds the program may take to answer one query
POLL = 0.05  # seconds between two looks at the tree
TREE_CHILDREN = 200  # children of one object written to failure.txt

# A query the program does not answer within the limit fails as a hang.
Atspi.set_timeout(int(HANG_LIMIT * 1000), int(HANG_LIMIT * 1000))

WINDOW_ROLES = {"frame", "dialog", "alert", "window", "file chooser", "color chooser", "font chooser"}
PRESS_ACTIONS = ("press", "click", "activate", "toggle", "jump")
ITEM_ROLES = ("list item", "table cell", "tree item")
MENU_ROLES = ("menu item", "menu", "popup menu", "check menu item", "radio menu item")
VIEW_ROLES = ("list", "table", "tree", "tree table")


class JourneyFailure(AssertionError):
    """The program did something a person could not get past."""


def _norm(name):
    """A caption as compared: without access-key ampersands, a trailing
    ellipsis or surrounding blanks."""
    name = (name or "").replace("&&", "\0").replace("&", "").replace("\0", "&")
    return re.sub(r"(\.\.\.|\u2026)$", "", name.strip()).strip()


def _matches(want, name):
    if want is None:
        return True
    if isinstance(want, re.Pattern):
        return want.search(name or "") is not None
    return _norm(want) == _norm(name)


def _gone(error):
    """The error of a look at an object the program has just removed."""
    return "No such object" in str(error) or "UnknownObject" in str(error)


def _deadline(limit):
    return time.monotonic() + (WAIT_LIMIT if limit is None else limit)


def wait_for(app, what, test, limit=None):
    """Polls until test() holds, as the layer's own waits do; app (when not
    None) is pinged between two looks, so a hang or a crash fails at once."""
    end = _deadline(limit)
    while not test():
        if time.monotonic() > end:
            raise JourneyFailure("in time: " + what)
        if app is not None:
            app.ping()
        time.sleep(POLL)


class Element:
    """One accessible object of the program: a window, a control, a list."""

    def __init__(self, app, acc):
        self.app = app
        self.acc = acc

    def __repr__(self):
        return "<%s %r>" % (self.role, self.name)

    # What it is.
    @property
    def name(self):
        return self.app._call(lambda: self.acc.name)

    @property
    def role(self):
        return self.app._call(lambda: self.acc.getRoleName())

    def _state(self, state):
        return self.app._call(lambda: self.acc.getState().contains(state))

    @property
    def sensitive(self):
        return self._state(pyatspi.STATE_SENSITIVE)

    @property
    def showing(self):
        return self._state(pyatspi.STATE_SHOWING)

    @property
    def active(self):
        return self._state(pyatspi.STATE_ACTIVE)

    @property
    def checked(self):
        return self._state(pyatspi.STATE_CHECKED)

    @property
    def text(self):
        """What it shows: the text of an entry box or label, else its name."""

        def get():
            try:
                t = self.acc.queryText()
                return t.getText(0, -1)
            except NotImplementedError:
                return self.acc.name

        return self.app._call(get)

    def children(self):
        def read():
            # A list that loses children while it is read (a tree folding
            # up, a window closing) is read again.
            for _ in range(3):
                try:
                    return [c for c in self.acc if c is not None]
                except IndexError:
                    continue
            return [c for c in self.acc if c is not None]

        return [Element(self.app, c) for c in self.app._call(read)]

    def selected_in_sight(self):
        """The names of a list's, table's or tree's selected rows that are
        wholly in sight, found by their place on the screen (a look every
        few pixels down the first column) rather than by walking every
        cell: a folder tree's rows come and go while other programs make
        and remove folders, and a long walk keeps meeting rows that are
        gone. A row that goes during a look is simply not counted."""
        comp = self.app._call(lambda: self.acc.queryComponent())
        x, y, w, h = self.app._call(lambda: comp.getExtents(pyatspi.DESKTOP_COORDS))
        seen = {}
        for py in range(y + 2, y + h - 2, 6):
            try:
                cell = self.app._call(lambda: comp.getAccessibleAtPoint(x + min(w // 4, 80), py,
                                                                        pyatspi.DESKTOP_COORDS))
                if cell is None or self.app._call(lambda: cell.getRoleName()) not in ("table cell", "tree item",
                                                                                      "list item"):
                    continue
                if not self.app._call(lambda: cell.getState().contains(pyatspi.STATE_SELECTED)):
                    continue
                cx, cy, cw, ch = self.app._call(lambda: cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
                if ch > 0 and y <= cy and cy + ch <= y + h:
                    seen[cy] = self.app._call(lambda: cell.name)
            except Exception as e:
                if not _gone(e):
                    raise
        return [seen[k] for k in sorted(seen)]

    def items(self):
        """The texts of a list's, table's or tree's items, in order."""
        out = []
        for c in self.children():
            if c.role in ("list item", "table cell", "tree item", "menu item", "label", "text"):
                out.append(c.name or c.text)
            else:
                out.extend(c.items())
        return out

    # Finding what is inside.
    def find_all(self, role=None, name=None, showing_only=True):
        """Every descendant with this role (as AT-SPI names it: "push
        button", "text", "list", "menu item"...; or a tuple of roles) and name (a caption, with or
        without its "&" and "..."; or a compiled regular expression)."""

        roles = None if role is None else ((role,) if isinstance(role, str) else tuple(role))
        items = roles is not None and any(r in ITEM_ROLES for r in roles)

        def walk():
            # As few questions to the program as will do: a look at the
            # tree is one round trip a question.
            found, stack = [], [self.acc]
            while stack:
                a = stack.pop()
                try:
                    kids = [c for c in a if c is not None]
                except Exception as e:
                    if not _gone(e):
                        raise
                    continue
                for c in kids:
                    try:
                        look(c, found, stack)
                    except Exception as e:
                        # A row or control that went between the listing
                        # and this look (a list refilled, a tree loading)
                        # is not there; the caller looks again.
                        if not _gone(e):
                            raise
            return found

        def look(c, found, stack):
            r = c.getRoleName()
            want = roles is None or r in roles
            # The items of lists and trees only when items are sought.
            descend = r not in WINDOW_ROLES and (r not in VIEW_ROLES or items) and c.childCount > 0
            if not want and not descend:
                return
            if showing_only and r not in MENU_ROLES and not c.getState().contains(pyatspi.STATE_SHOWING):
                return
            # On Linux Qt names a combo box by its current item, and a
            # label by its text; such a control is found by its
            # description instead.
            if want and (_matches(name, c.name) or (
                    name is not None and c.description and _matches(name, c.description))):
                found.append(c)
            if descend:
                stack.append(c)

        return [Element(self.app, a) for a in self.app._call(walk)]

    def find(self, role=None, name=None, limit=None):
        """The one descendant with this role and name; waits for it."""
        end = _deadline(limit)
        while True:
            got = self.find_all(role, name)
            if len(got) == 1:
                return got[0]
            if len(got) > 1:
                raise JourneyFailure("%d controls %s %r in %r" % (len(got), role, name, self))
            if time.monotonic() > end:
                raise JourneyFailure("no %s %r in %r" % (role or "control", name, self))
            self.app._poll()

    def button(self, name, limit=None):
        return self.find("push button", name, limit)

    def entry(self, name, limit=None):
        """An entry box by its accessible name (its label or caption)."""
        return self.find(("text", "password text", "spin button", "combo box"), name, limit)

    # What a person does with it.
    def press(self, ending=False):
        """Presses it (a button, a menu item) and returns at once, even when
        the press opens a modal window. ending: the press ends the program."""
        if not self.sensitive:
            raise JourneyFailure("%r is disabled; it cannot be pressed" % self)
        self.app._do_action(self.acc, PRESS_ACTIONS, ending)

    def check(self, on=True):
        """Sets a check box (or a radio button) to on or off, pressing it
        only when it is not so already, and waits until it shows that."""
        if self.checked != on:
            # A click, as a person does: Qt's toggle action sets the box
            # without the clicked signal that forms act on.
            if not self.sensitive:
                raise JourneyFailure("%r is disabled; it cannot be set" % self)
            self.click()
        end = _deadline(None)
        while self.checked != on:
            if time.monotonic() > end:
                raise JourneyFailure("%r did not turn %s" % (self, "on" if on else "off"))
            self.app._poll()

    def click(self, button=1, double=False, within=None):
        """A mouse click at its middle (X events, as a person clicks). An
        item of a list, table or tree is clicked at the middle of the part
        of it that is in sight in its view (`within`, else the view that
        holds it): a row with a long text is wider than its view, and its
        middle may lie outside the window."""
        extents = self.app._call(lambda: self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
        if within is None and self.role in ITEM_ROLES:
            within = self.view()
        if within is not None:
            extents = in_sight(extents, self.app._call(
                lambda: within.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)))
        x, y, w, h = extents
        if w <= 0 or h <= 0:
            raise JourneyFailure("%r has no place on the screen" % self)
        self.app.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
        self.app.xdotool("click", "--repeat", "2" if double else "1", str(button))

    def view(self):
        """The list, table or tree an item lies in; None outside one."""
        acc = self.app._call(lambda: self.acc.parent)
        for _ in range(4):  # a cell, its row, the view
            if acc is None:
                return None
            if self.app._call(lambda: acc.getRoleName()) in VIEW_ROLES:
                return Element(self.app, acc)
            acc = self.app._call(lambda: acc.parent)
        return None

    def pick(self, name):
        """Selects the item with this text in a list or tree with a click,
        as a person does (none when it is selected already: a second click
        on a selected item starts editing its name); returns the item."""
        item = self.find(ITEM_ROLES, name)
        selected = lambda: item._state(pyatspi.STATE_SELECTED)
        if not selected():
            item.click(within=self)
        wait_for(self.app, "%s selected" % name, selected)
        return item

    def focus(self):
        """Gives it the keyboard focus, as Tab or a click would."""
        if self._state(pyatspi.STATE_FOCUSED):
            return
        if self.role == "combo box":
            # Qt offers no focus action on a drop-down list: a click opens
            # it, and Escape closes it again with the focus left there.
            # The Escape goes only to an open list: sent before the click
            # has opened it, it would close the dialog instead.
            self.click()
            self._wait_state(pyatspi.STATE_EXPANDED, True, "the drop-down list of %r did not open" % self)
            self.app.key("Escape")
            self._wait_state(pyatspi.STATE_EXPANDED, False, "the drop-down list of %r did not close" % self)
        else:
            self.app._call(lambda: self.acc.queryComponent().grabFocus())
        end = _deadline(None)
        while not self._state(pyatspi.STATE_FOCUSED):
            if time.monotonic() > end:
                raise JourneyFailure("%r does not take the focus" % self)
            self.app._poll()

    def _wait_state(self, state, want, what):
        end = _deadline(None)
        while self._state(state) != want:
            if time.monotonic() > end:
                raise JourneyFailure(what)
            self.app._poll()

    def set_text(self, text):
        """Puts text in an entry box, as typing over its contents would."""
        if not self.sensitive:
            raise JourneyFailure("%r is disabled; nothing can be typed in it" % self)
        ok = self.app._call(lambda: self.acc.queryEditableText().setTextContents(text))
        if not ok or self.text != text:
            raise JourneyFailure("%r took %r instead of %r" % (self, self.text, text))

    def type(self, text, replace=True):
        """Types text into it with X key events, after focusing it; over
        what it held (selected first with Home, Shift+End) unless replace
        is false."""
        self.focus()
        if replace:
            self.app.key("End", "shift+Home")
        self.app.type(text)

    def choose(self, item):
        """Chooses an item of a drop-down list by its text, with the keys a
        person uses (Home, then Down as often as needed)."""
        items = self.items()
        hit = [k for k, t in enumerate(items) if _matches(item, t)]
        if not hit:
            raise JourneyFailure("no item %r in %r (there: %r)" % (item, self, items))
        self.focus()
        self.app.key("Home", *(["Down"] * hit[0]))
        end = _deadline(None)
        while not _matches(item, self.name):
            if time.monotonic() > end:
                raise JourneyFailure("%r shows %r after choosing %r" % (self, self.name, item))
            self.app._poll()

    def select(self, name):
        """Selects the item with this text in a list, table or tree."""
        for c in [c for r in ITEM_ROLES for c in self.find_all(r, name)]:
            if True:
                idx = self.app._call(lambda: c.acc.getIndexInParent())
                parent = self.app._call(lambda: c.acc.parent)
                self.app._call(lambda: parent.querySelection().selectChild(idx))
                return c
        raise JourneyFailure("no item %r in %r" % (name, self))

    def usable(self):
        """Why a window cannot be used, or "" when it can: it must be
        enabled, as must its menu bar and at least one of its controls."""
        if not self.sensitive:
            return "%r is disabled" % self
        kids = [c for c in self.children() if c.role not in WINDOW_ROLES]
        for c in kids:
            if c.role == "menu bar" and not c.sensitive:
                return "the menu bar of %r is disabled" % self
        if kids and not any(c.sensitive for c in kids):
            return "every control of %r is disabled" % self
        return ""


class App:
    """One run of the program under test."""

    def __init__(self, journey, proc, name):
        self.journey = journey
        self.proc = proc
        self.name = name
        self._acc = None
        self._bus = None

    # Watching the program.
    def alive(self):
        return self.proc.poll() is None

    def _check_alive(self):
        rc = self.proc.poll()
        if rc is not None:
            how = "crashed (signal %d)" % -rc if rc < 0 else "ended (exit status %d)" % rc
            raise JourneyFailure("the program %s unexpectedly" % how)

    def _call(self, f):
        """One query to the program; a query it does not answer in time
        fails the journey as a hang, one that finds it gone as a crash."""
        t0 = time.monotonic()
        try:
            return f()
        except Exception as e:  # pyatspi raises plain GLib errors
            if isinstance(e, (JourneyFailure, NotImplementedError)):
                raise
            self._check_alive()
            if time.monotonic() - t0 >= HANG_LIMIT * 0.9 or "Timeout" in str(e) or "NoReply" in str(e):
                raise JourneyFailure("the program did not answer within %d s (hang): %s" % (HANG_LIMIT, e))
            raise

    def _poll(self):
        self._check_alive()
        time.sleep(POLL)  # the pause between two looks at the tree

    def accessible(self):
        """The program's application object in the AT-SPI tree (waits)."""
        end = _deadline(None)
        while self._acc is None:
            self._check_alive()
            for a in pyatspi.Registry.getDesktop(0):
                try:
                    if a is not None and a.get_process_id() == self.proc.pid:
                        self._acc = a
                except Exception:
                    pass
            if self._acc is None:
                if time.monotonic() > end:
                    raise JourneyFailure("the program never appeared in the accessibility tree")
                self._poll()
        return Element(self, self._acc)

    def ping(self):
        """The watchdog: the program must answer a query within HANG_LIMIT."""
        self._check_alive()
        self._call(lambda: self.accessible().acc.childCount)

    def check(self):
        """The program answers, and the window in front can be used."""
        self.ping()
        front = self.active_window()
        why = front.usable() if front is not None else ""
        if why:
            raise JourneyFailure("the active window cannot be used: " + why)

    # Windows.
    def windows(self):
        """The program's windows on the screen, the active one first."""
        wins = []
        for w in self.accessible().children():
            try:
                if w.role in WINDOW_ROLES and w.showing:
                    wins.append((not w.active, len(wins), w))
            except Exception as e:
                # A window that closed between the listing and this query
                # is not on the screen any more.
                if "No such object" not in str(e):
                    raise
        return [w for _, _, w in sorted(wins)]

    def active_window(self):
        wins = self.windows()
        return wins[0] if wins and wins[0].active else None

    def window(self, title, limit=None, active=True, roles=WINDOW_ROLES):
        """Waits for the window with this title (a caption, or a compiled
        regular expression) and one of these roles, and checks that a person
        can use it: enabled, and (when active is true) in front, taking the
        input."""
        end = _deadline(limit)
        while True:
            got = [w for w in self.windows() if _matches(title, w.name) and w.role in roles]
            if got:
                w = got[0]
                if active and not w.active and self.active_window() is None:
                    # Nothing in front: there is no window manager here to
                    # give the window the focus back when a dialog closed.
                    self.activate(w)
                # Qt makes a window active a moment after it shows.
                if not active or w.active or time.monotonic() > end:
                    why = w.usable()
                    if why:
                        raise JourneyFailure("window %r opened but cannot be used: %s" % (w.name, why))
                    if active and not w.active:
                        front = self.active_window()
                        raise JourneyFailure("window %r is not the active window (in front: %r)" % (w.name, front))
                    return w
            elif time.monotonic() > end:
                raise JourneyFailure("no window %r in time; on the screen: %r" % (title, self.windows()))
            self._poll()

    def _x_windows(self, window):
        """The X windows of the program that carry this window's title."""
        title = "^%s$" % re.escape(window.name)
        # --all: xdotool otherwise lists the windows that meet any one of
        # the conditions, every window of the program among them.
        got = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name", title],
                             capture_output=True, text=True, stdin=subprocess.DEVNULL)
        # xdotool can answer with every window of the process: the one of
        # that name comes first (else the main window behind a modal
        # dialog would get the focus).
        ids = got.stdout.split()
        ids.sort(key=lambda i: subprocess.run(["xdotool", "getwindowname", i], capture_output=True, text=True,
                                              stdin=subprocess.DEVNULL).stdout.rstrip("\n") != window.name)
        return ids

    def _x_focus(self):
        got = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL)
        return got.stdout.strip()

    def activate(self, window):
        """Gives a window the keyboard focus, as a window manager does (the
        X server here has none)."""
        ids = self._x_windows(window)
        if ids:
            # Of two windows with one caption the later one is in front (a
            # box opened over its twin).
            subprocess.run(["xdotool", "windowfocus", max(ids, key=int)], stdin=subprocess.DEVNULL,
                           capture_output=True)

    def keys_to(self, window):
        """Makes sure X key events go to this window: the program may call
        a window active a moment before the X server moves the focus there
        (or after the server refused a focus request with an older time)."""
        ids = self._x_windows(window)
        if not ids or self._x_focus() in ids:
            return
        self.activate(window)
        end = _deadline(None)
        while self._x_focus() not in ids:
            if time.monotonic() > end:
                raise JourneyFailure("window %r does not take the keyboard focus" % window)
            self._poll()

    def wait_closed(self, window, limit=None):
        """Waits until a window is gone from the screen."""
        end = _deadline(limit)
        while True:
            try:
                if not window.showing:
                    return
            except JourneyFailure:
                raise
            except Exception:
                return  # gone from the tree
            if time.monotonic() > end:
                raise JourneyFailure("window %r did not close" % window)
            self._poll()

    def close(self, window, button=None, then=None):
        """Closes a window (with the button of that caption, else Escape)
        and waits until it is gone; then the window below it (then, or the
        new active window) must be usable again."""
        if button:
            window.button(button).press()
        else:
            self.keys_to(window)
            self.key("Escape")
        self.wait_closed(window)
        below = then or self.active_window()
        if below is not None:
            why = below.usable()
            if why:
                raise JourneyFailure("after %r closed: %s" % (window.name, why))

    def dialog(self, limit=None):
        """Waits for the window, of any title, that opens over the main
        window: never the main window itself, which is in sight (and, once
        the dialog disables it, unusable) for the moment before the dialog
        comes up."""
        return self.window(re.compile(""), limit, roles=WINDOW_ROLES - {"frame"})

    def answer(self, button, title=None, limit=None, ending=False):
        """Answers the box in front with the button of that caption and
        returns the box's text (its labels); without a title, the box is
        the dialog that opens over the main window. ending: the answer may
        end the program (its last box): its end then closes the box too."""
        box = self.window(title, limit) if title is not None else self.dialog(limit)
        text = "\n".join(l.text for l in box.find_all("label") if l.text)
        box.button(button).press(ending=ending)
        try:
            self.wait_closed(box)
        except JourneyFailure:
            if not ending or self.alive():
                raise
        return text

    def menu(self, *path, window=None, ending=False):
        """Chooses a menu item by its path of captions, from the menu bar of
        the active window (or the given one); returns at once. ending: the
        item ends the program (File > Exit)."""
        win = window or self.active_window() or next((w for w in self.windows() if w.role == "frame"), None)
        if win is None:
            raise JourneyFailure("no active window to choose %r from" % (path,))
        node = win.find("menu bar", None)
        for i, caption in enumerate(path):
            kids = node.children()
            if kids and kids[0].role in ("menu", "popup menu") and i > 0:
                kids = kids[0].children()
            hit = [k for k in kids if k.role in ("menu item", "menu", "check menu item", "radio menu item")
                   and _matches(caption, k.name)]
            if not hit:
                raise JourneyFailure("no menu item %r in %r (there: %r)" % (caption, path, [k.name for k in kids]))
            node = hit[0]
        if not node.sensitive:
            raise JourneyFailure("menu item %r is disabled" % (path,))
        self._do_action(node.acc, PRESS_ACTIONS, ending)

    # Keys and the screen.
    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), check=True, stdin=subprocess.DEVNULL)

    def key(self, *keys):
        """Presses keys (X key names: "Return", "Escape", "ctrl+s", "F7")
        on the window that has the focus."""
        self.ping()
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        """Types text on the window that has the focus, key by key."""
        self.ping()
        self.xdotool("type", "--clearmodifiers", "--delay", "5", text)

    # Ending it.
    def quit(self, menu_path=("File", "Exit"), limit=None):
        """Ends the program through its menu and waits for its exit status,
        which must be 0."""
        self.menu(*menu_path, ending=True)
        rc = self.wait_exit(limit)
        if rc != 0:
            raise JourneyFailure("the program ended with status %d" % rc)

    def wait_exit(self, limit=None):
        try:
            return self.proc.wait(timeout=WAIT_LIMIT if limit is None else limit)
        except subprocess.TimeoutExpired:
            raise JourneyFailure("the program did not end")

    # A press that does not wait for its answer: a press that opens a modal
    # window is answered by the program only once that window closes.
    def _a11y_bus(self):
        if self._bus is None:
            session = dbus.SessionBus()
            addr = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
            self._bus = dbus.bus.BusConnection(str(addr))
        return self._bus

    def _do_action(self, acc, wanted, ending=False):
        def index():
            action = acc.queryAction()
            names = [action.getName(i).lower() for i in range(action.nActions)]
            for w in wanted:
                if w in names:
                    return names.index(w)
            if names:
                return 0
            raise JourneyFailure("%r offers no action" % acc.name)

        i = self._call(index)
        msg = dbus.lowlevel.MethodCallMessage(acc.app.bus_name, acc.path, "org.a11y.atspi.Action", "DoAction")
        msg.append(i, signature="i")
        msg.set_no_reply(True)
        bus = self._a11y_bus()
        bus.send_message(msg)
        # A question on the same connection comes back once the program has
        # taken the press up (it answers it from within a modal window's
        # loop too), so what the journey does next comes after the press.
        # Asked of the application object: the pressed one may be gone by
        # then (an OK button whose window closed).
        def after():
            try:
                bus.call_blocking(acc.app.bus_name, "/org/a11y/atspi/accessible/root",
                                  "org.freedesktop.DBus.Properties", "Get", "ss",
                                  ("org.a11y.atspi.Accessible", "Name"), timeout=HANG_LIMIT)
            except dbus.exceptions.DBusException:
                if not ending:  # a press that ends the program gets no answer
                    raise

        self._call(after)


def in_sight(extents, view):
    """The part of a rectangle (x, y, width, height) that lies within a
    view's: where a click on it lands on it."""
    x, y, w, h = extents
    vx, vy, vw, vh = view
    left, top = max(x, vx), max(y, vy)
    return left, top, min(x + w, vx + vw) - left, min(y + h, vy + vh) - top


def _made(path):
    os.makedirs(path, exist_ok=True)
    return path


class Journey:
    """One journey: its scratch folder, the programs it started, and what
    is kept when it fails (a screenshot and the accessibility tree)."""

    def __init__(self, name=None):
        self.name = name or os.path.splitext(os.path.basename(sys.argv[0]))[0]
        self.root = tempfile.mkdtemp(prefix="journey-", dir=os.environ.get("TMPDIR"))
        self.output = os.environ.get("JOURNEY_OUTPUT") or os.path.join(self.root, "output")
        self.apps = []
        self._quiet = None
        self._desktop_openers()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        try:
            if kind is not None:
                self._keep_evidence(value)
        finally:
            for a in self.apps:
                if a.alive():
                    a.proc.kill()
                    a.proc.wait()
            shutil.rmtree(self.root, ignore_errors=True)
            if self._quiet:
                shutil.rmtree(self._quiet, ignore_errors=True)
        if kind is not None and issubclass(kind, JourneyFailure):
            print("JOURNEY FAILED: %s" % value, file=sys.stderr)
            traceback.print_tb(tb)
            sys.exit(1)
        return False

    # The desktop's openers. Whatever the machine has installed (a browser,
    # a mail program, the desktop's own xdg-open), the programs a journey
    # starts find stand-ins first on PATH: they note what they were given
    # and succeed, or fail as an opener does when nothing handles the file.
    OPENERS = ("xdg-open", "xdg-email")

    def _desktop_openers(self):
        bin_ = os.path.join(self.root, "desktop-openers")
        os.makedirs(bin_)
        self._opened_log = os.path.join(self.root, "opened")
        self._opener_fails = os.path.join(self.root, "openers-fail")
        for name in self.OPENERS:
            p = os.path.join(bin_, name)
            with open(p, "w") as f:
                f.write("#!/bin/sh\n"
                        "# A stand-in for the desktop's opener (the journey layer's).\n"
                        "printf '%%s\\n' \"%(name)s $*\" >> '%(log)s'\n"
                        "if [ -e '%(fails)s' ]; then\n"
                        "  echo \"%(name)s: no method available for opening '$*'\" >&2\n"
                        "  exit 3\n"
                        "fi\n" % {"name": name, "log": self._opened_log, "fails": self._opener_fails})
            os.chmod(p, 0o755)
        os.environ["PATH"] = bin_ + ":" + os.environ.get("PATH", "/usr/bin:/bin")

    def opener_fails(self, fails=True):
        """From now on the desktop's openers fail (nothing handles what they
        are given) or, with fails=False, succeed again."""
        if fails:
            open(self._opener_fails, "w").close()
        elif os.path.exists(self._opener_fails):
            os.remove(self._opener_fails)

    def opened(self, opener="xdg-open"):
        """What the programs handed to the desktop's opener so far, in order:
        one text of its arguments a call."""
        if not os.path.exists(self._opened_log):
            return []
        with open(self._opened_log) as f:
            lines = f.read().splitlines()
        return [l[len(opener) + 1:] for l in lines if l.startswith(opener + " ")]

    def wait_opened(self, app, count, opener="xdg-open"):
        """Waits until the opener has been called count times in all and
        returns the last text it was given."""
        wait_for(app, "%d call(s) of %s; so far: %r" % (count, opener, self.opened(opener)),
                 lambda: len(self.opened(opener)) >= count)
        return self.opened(opener)[count - 1]

    def folder(self, name):
        """A folder of the journey's own (made empty if missing)."""
        p = os.path.join(self.root, name)
        os.makedirs(p, exist_ok=True)
        return p

    def quiet_folder(self, name):
        """A folder of the journey's own outside the temporary folder, for
        a window that lists every level on the way to it (a folder tree):
        while tests run, other programs make and remove their folders in
        the temporary folder by the hundred, and a tree that lists them
        never holds still. It lies beside the journey's output and goes at
        the end, as the scratch folder does."""
        if self._quiet is None:
            self._quiet = tempfile.mkdtemp(prefix="work-", dir=_made(self.output))
        p = os.path.join(self._quiet, name)
        os.makedirs(p, exist_ok=True)
        return p

    def program(self, name=None):
        """The path of a program of the build: $JOURNEY_PROGRAM, or a
        named one beside it."""
        prog = os.environ.get("JOURNEY_PROGRAM")
        if not prog:
            raise JourneyFailure("JOURNEY_PROGRAM is not set (run the journey through run_journey.py)")
        return prog if name is None else os.path.join(os.path.dirname(prog), name)

    def start(self, args=(), env=None, program=None, stderr=None):
        """Starts the program (its real executable) and returns it once it
        is in the accessibility tree. stderr: a file for its standard
        error (the journey's own otherwise)."""
        e = dict(os.environ)
        e.update(env or {})
        proc = subprocess.Popen([program or self.program()] + list(args), env=e, stdin=subprocess.DEVNULL,
                                stderr=stderr, cwd=self.root, preexec_fn=_die_with_parent)
        app = App(self, proc, os.path.basename(program or self.program()))
        self.apps.append(app)
        app.accessible()
        return app

    def run(self, argv, **kw):
        """Runs a helper (a reader of the files the program wrote) and
        returns its standard output; it must succeed. input: text for its
        standard input (none otherwise)."""
        if "input" not in kw:
            kw["stdin"] = subprocess.DEVNULL
        got = subprocess.run(argv, capture_output=True, text=True, **kw)
        if got.returncode != 0:
            raise JourneyFailure("%s failed (%d): %s" % (argv[0], got.returncode, got.stderr.strip()))
        return got.stdout

    def screenshot(self, name):
        """The whole screen as a PNG file in the output folder."""
        os.makedirs(self.output, exist_ok=True)
        path = os.path.join(self.output, name + ".png")
        subprocess.run(["import", "-window", "root", path], stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)
        return path

    def _keep_evidence(self, error):
        os.makedirs(self.output, exist_ok=True)
        try:
            print("journey: screenshot %s" % self.screenshot("failure"), file=sys.stderr)
        except Exception as e:
            print("journey: no screenshot: %s" % e, file=sys.stderr)
        with open(os.path.join(self.output, "failure.txt"), "w") as f:
            f.write("%s\n\n" % error)
            for a in self.apps:
                if a.alive():
                    try:
                        f.write(_tree(a._acc) if a._acc is not None else "(not in the tree)\n")
                    except Exception as e:
                        f.write("(tree unreadable: %s)\n" % e)
        print("journey: evidence in %s" % self.output, file=sys.stderr)


def _die_with_parent():
    # The program goes when the journey goes, even when the journey is
    # killed (a ctest time-out).
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _tree(acc, depth=0):
    """The accessibility tree below acc as text, one object a line."""
    st = acc.getState()
    flags = "".join(c for c, s in (("S", pyatspi.STATE_SENSITIVE), ("V", pyatspi.STATE_SHOWING),
                                   ("A", pyatspi.STATE_ACTIVE), ("F", pyatspi.STATE_FOCUSED)) if st.contains(s))
    out = "%s%s %r [%s]%s\n" % ("  " * depth, acc.getRoleName(), acc.name, flags,
                                 " (%s)" % acc.description if acc.description else "")
    # A list of thousands of rows is shown by its first ones: all of them
    # would take longer to fetch than the journey may run.
    for i, c in enumerate(acc):
        if i == TREE_CHILDREN:
            out += "%s... (%d children)\n" % ("  " * (depth + 1), acc.childCount)
            break
        if c is not None and depth < 12:
            out += _tree(c, depth + 1)
    return out
