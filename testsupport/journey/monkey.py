"""A seeded random walk over a program's windows (scripts/monkey.sh runs it
through run_journey.py).

    MONKEY_PROGRAM=path  MONKEY_SEED=n  MONKEY_SECONDS=s  [MONKEY_DEMO=script]
    [MONKEY_LOGS=folder]  [MONKEY_RESTART=1]  monkey.py

Each step looks at the active window and does one thing a person might:
chooses a menu item, presses a button, picks an item of a list or tree,
presses a key or types a few letters. It fails (exit status 1) when the
program crashes or ends, does not answer within the hang limit, leaves its
active window disabled, or writes a sanitizer report; the last steps and
the seed that replays the walk are printed. Items that end the program on
purpose (Exit, Quit; OK, Cancel, Close, Return and Escape on the only
window of a dialog-based program) are never chosen; a program that still
ends cleanly (exit status 0, no report) right after a key, typed text or a
button (a key typed into a box that closed reaches the window below) is
started again. With MONKEY_RESTART=1 a program that ends after one command
(exit status 0) is started again; its popup menus, which are not in the
accessibility tree, get keys.
"""
import os
import random
import re
import subprocess
import sys
import time

import journey
from journey import JourneyFailure

ENDING = re.compile(r"^(E&?xit|&?Quit|Close Program)$|\bExit\b", re.I)
KEYS = ["Return", "Escape", "Tab", "shift+Tab", "Up", "Down", "Left", "Right", "Page_Down", "Page_Up",
        "Home", "End", "space", "Delete", "F1", "F2", "F3", "F4", "F5", "F7", "ctrl+F3", "Insert",
        "alt+1", "alt+g", "ctrl+Next"]
# Buttons a walk would otherwise press on every step: help opens a browser.
SHY = re.compile(r"^(Help)$", re.I)


# Buttons (and keys) that close a dialog.
CLOSING = re.compile(r"^(OK|Cancel|Close)$", re.I)
POPUP_KEYS = ["Down", "Up", "Right", "Left", "Return", "Escape", "v", "d", "c", "f", "b", "o"]


def popup_open(app):
    """Whether the program shows a window outside the accessibility tree
    (a popup menu)."""
    got = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), "--class", ""],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return bool(got.stdout.split())


def log(step, what):
    print("monkey: step %d: %s" % (step, what), flush=True)


def reports(folder):
    """The sanitizer reports written so far (log_path files)."""
    if not folder or not os.path.isdir(folder):
        return []
    return [os.path.join(folder, f) for f in os.listdir(folder) if not f.endswith(".start")]


RESTART = os.environ.get("MONKEY_RESTART") == "1"


def shown(app):
    """The paths of the program's windows on the screen."""
    return {app._call(lambda: w.acc.path) for w in app.windows()}


def settle(app, before=None, pressed=None):
    """Waits until the program has acted on a press: a press through the
    accessibility tree reaches even a window that a box has just blocked,
    which no click of a person can, so the next step looks only once any
    window the press opens is there. A button is pressed a moment after
    the press (it shows pressed meanwhile); a window it opens takes the
    input a moment after it shows."""
    if pressed is not None:
        try:
            journey.wait_for(app, "", lambda: not pressed._state(journey.pyatspi.STATE_PRESSED), limit=5.0)
        except Exception:
            pass  # gone with its window, or still down: the next look tells
    app.ping()
    if before is None:
        return

    def new_in_front():
        new = [w for w in app.windows() if app._call(lambda: w.acc.path) not in before]
        return not new or any(w.active for w in new)

    try:
        journey.wait_for(app, "", new_in_front, limit=5.0)
    except JourneyFailure:
        pass  # the next steps find no window in front


def x_windows(app):
    """The program's mapped X windows with their captions, and the one
    holding the X input focus: the evidence when no window takes input."""
    import subprocess

    def run(*argv):
        return subprocess.run(["xdotool", *argv], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL).stdout.strip()

    ids = run("search", "--all", "--onlyvisible", "--pid", str(app.proc.pid), "--name", ".*").split()
    return "%s; focus on %s" % (", ".join("%s %r" % (i, run("getwindowname", i)) for i in ids),
                                run("getwindowfocus"))


STUCK_LIMIT = 20  # steps in a row without an active window


def others(app):
    """Windows on the screen of other programs (a helper the program
    started, such as the backup program's box)."""
    import subprocess

    def ids(*cond):
        return set(subprocess.run(["xdotool", "search", "--all", "--onlyvisible", *cond, "--name", ".*"],
                                  capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout.split())

    def pid(wid):
        got = subprocess.run(["xdotool", "getwindowpid", wid], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL).stdout.strip()
        return int(got) if got.isdigit() else None

    # Only the windows of a process of their own: the server's and
    # toolkits' windows carry no process id.
    return sorted((w for w in ids() - ids("--pid", str(app.proc.pid)) if pid(w) not in (None, app.proc.pid)),
                  key=int)


# The last input sent to the program: a key, typed text or a pressed button
# can end it through its own window (a key typed into a box that closes
# lands in the window below, whose OK ends the program). A menu item, a
# click on an item or an activation cannot; a step that only looked or
# failed leaves it as it was (the program takes a moment to end).
last_input = [None]


def one_step(app, rng, step, stuck=[0]):
    helper = others(app)
    if helper:
        # The program waits on a helper of its own: its box is answered
        # first, as a person answers what is in front.
        log(step, "answering the window of another program (%s)" % helper[-1])
        app.xdotool("windowfocus", "--sync", helper[-1])
        app.key("Return")
        return
    win = app.active_window()
    stuck[0] = stuck[0] + 1 if win is None else 0
    if stuck[0] > STUCK_LIMIT:
        raise JourneyFailure("no window takes the input: none is active, and none can be activated; on the "
                             "screen: %r; X windows of the program: %s" % (app.windows(), x_windows(app)))
    if win is None:
        wins = app.windows()
        if not wins and RESTART and popup_open(app):
            # A popup menu of its own (not in the accessibility tree): keys.
            stuck[0] = 0
            k = rng.choice(POPUP_KEYS)
            log(step, "key %s in the popup menu" % k)
            app.key(k)
            return
        if not wins:
            log(step, "no window on the screen; waiting")
            app.ping()
            return
        # As a window manager does: the newest window first (a modal box
        # over the rest), then the ones below it in turn.
        win = wins[-1 - (stuck[0] - 1) % len(wins)]
        last_input[0] = None
        if stuck[0] % 2:
            log(step, "nothing in front; activating %r" % win.name)
            app.activate(win)
        else:
            # The X focus may already sit on the window (it returned there
            # as a box closed, while the box still held the program): no
            # new focus event comes then. A click on the window's edge
            # activates it, as a person's click does.
            log(step, "nothing in front; clicking the edge of %r" % win.name)
            x, y, w, h = app._call(lambda: win.acc.queryComponent().getExtents(journey.pyatspi.DESKTOP_COORDS))
            app.xdotool("mousemove", "--sync", str(x + w - 2), str(y + 2))
            app.xdotool("click", "1")
        return
    why = win.usable()
    if why:
        # A command that opens a box disables its window's controls first:
        # for a moment that window is still the active one. It is a fault
        # only when it stays in front, unusable.
        try:
            journey.wait_for(app, "", lambda: not win.active or not win.usable(), limit=5.0)
        except JourneyFailure:
            raise JourneyFailure("the active window cannot be used: " + why)
        return
    # The only window of a dialog-based program (buttons, no menu bar):
    # closing it ends the program, as Exit does elsewhere.
    # (A program started again after each command may close it.)
    last = not RESTART and len(app.windows()) == 1 and not win.find_all("menu bar")
    kind = rng.choices(["menu", "button", "item", "key", "type"], weights=[4, 4, 2, 4, 1])[0]
    if kind == "menu":
        bars = win.find_all("menu bar")
        if bars:
            tops = [m for m in bars[0].children() if m.role in ("menu", "menu item") and m.sensitive]
            if tops:
                top = rng.choice(tops)
                kids = top.children()
                if kids and kids[0].role in ("menu", "popup menu"):
                    kids = kids[0].children()
                items = [k for k in kids if k.role in ("menu item", "check menu item", "radio menu item")
                         and k.sensitive and k.name and not ENDING.search(journey._norm(k.name))]
                if items:
                    item = rng.choice(items)
                    last_input[0] = None
                    log(step, "menu %r > %r in %r" % (top.name, item.name, win.name))
                    before = shown(app)
                    app.menu(top.name, item.name, window=win)
                    settle(app, before)
                    return
        kind = "button"
    if kind == "button":
        buttons = [b for b in win.find_all("push button") if b.sensitive and not ENDING.search(journey._norm(b.name))
                   and not SHY.search(journey._norm(b.name))
                   and not (last and CLOSING.search(journey._norm(b.name)))]
        if buttons:
            b = rng.choice(buttons)
            last_input[0] = "button"
            log(step, "button %r in %r" % (b.name, win.name))
            before = shown(app)
            b.press()
            settle(app, before, b)
            return
        kind = "key"
    if kind == "item":
        views = [v for v in win.find_all(("list", "tree", "table", "tree table")) if v.sensitive]
        if views:
            v = rng.choice(views)
            items = [c for r in journey.ITEM_ROLES for c in v.find_all(r)]
            if items:
                c = rng.choice(items)
                last_input[0] = None
                log(step, "item %r of %r in %r" % (c.name, v.name, win.name))
                c.click(double=rng.random() < 0.3)
                return
        kind = "key"
    if kind == "key":
        k = rng.choice([k for k in KEYS if not (last and k in ("Return", "Escape"))])
        last_input[0] = "key"
        log(step, "key %s in %r" % (k, win.name))
        app.key(k)
        return
    text = "".join(rng.choice("abcxyz0123 ") for _ in range(rng.randint(1, 6)))
    last_input[0] = "type"
    log(step, "type %r in %r" % (text, win.name))
    app.type(text)


def ended_by_itself(app, restart, logs):
    """The program ended as it should (status 0, no sanitizer report): after
    its command where it ends after each (MONKEY_RESTART), else after a key,
    typed text or a button as the last input, which can reach its window's
    OK or Close. An end after anything else, a crash or a non-zero status is
    a fault."""
    if app.alive() or app.proc.returncode != 0 or reports(logs):
        return False
    return restart or last_input[0] is not None


def main():
    seed = int(os.environ.get("MONKEY_SEED", "1"))
    seconds = float(os.environ.get("MONKEY_SECONDS", "60"))
    program = os.environ["MONKEY_PROGRAM"]
    demo = os.environ.get("MONKEY_DEMO")
    logs = os.environ.get("MONKEY_LOGS")
    rng = random.Random(seed)
    print("monkey: %s, seed %d, %g s" % (os.path.basename(program), seed, seconds), flush=True)
    step = 0
    with journey.Journey("monkey") as j:
        env = {"QIV_PROGRAM_DIR": j.folder("program"), "ARVOK_DEMO_DIR": j.folder("arvok"),
               "VANTRO_DEMO_DIR": j.folder("vantro"), "VANTROC_DEMO_DIR": j.folder("vantroc")}
        # The demo files are made first, slowly on a sanitizer build.
        limit, journey.WAIT_LIMIT = journey.WAIT_LIMIT, 180.0
        def start():
            if demo:
                return j.start(args=[program], env=env, program=demo)
            return j.start(env=env, program=program)
        restart = RESTART
        app = start()
        journey.WAIT_LIMIT = limit
        end = time.monotonic() + seconds
        try:
            while time.monotonic() < end:
                step += 1
                if ended_by_itself(app, restart, logs):
                    # A program that ends after one command, or through its
                    # own window's OK or Close, is started again.
                    log(step, "the program ended after its %s (status 0); started again"
                        % ("command" if restart else last_input[0]))
                    last_input[0] = None
                    journey.WAIT_LIMIT = 180.0
                    app = start()
                    journey.WAIT_LIMIT = limit
                    continue
                try:
                    one_step(app, rng, step)
                except Exception as e:
                    # The program's faults end the walk; a control that went
                    # away or changed between two looks does not.
                    if ended_by_itself(app, restart, logs):
                        continue  # started again at the next step
                    fault = not app.alive() or isinstance(e, JourneyFailure) and (
                        "hang" in str(e) or "cannot be used" in str(e) or "takes the input" in str(e))
                    if fault or not app.alive():
                        raise
                    log(step, "skipped (%s)" % str(e).splitlines()[0][:160])
                found = reports(logs)
                if found:
                    raise JourneyFailure("a sanitizer report: %s" % ", ".join(found))
            if not ended_by_itself(app, restart, logs):
                settle(app)
                try:
                    app.check()
                except Exception as e:
                    # A window that was closing as it was looked at is looked
                    # at again; the program's faults end the walk.
                    if isinstance(e, JourneyFailure) or not app.alive():
                        raise
                    app.check()
        except Exception as e:
            for f in reports(logs):
                sys.stderr.write(open(f, errors="replace").read())
            if not app.alive():
                rc = app.proc.returncode
                e = "the program %s" % ("crashed (signal %d)" % -rc if rc < 0 else "ended (status %d)" % rc)
            raise JourneyFailure("%s\nmonkey: FAILED at step %d; replay with MONKEY seed %d" % (e, step, seed))
        print("monkey: %d steps in %g s, no fault (seed %d)" % (step, seconds, seed), flush=True)


if __name__ == "__main__":
    main()
