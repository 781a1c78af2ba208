"""The extension's other commands as a person uses them: a folder picked
from a group's submenu; a move to another disk whose replace question comes
after the progress appeared, answered there; the names put on the clipboard
and read by another program, then the short names added to them (Ctrl);
Desktop for an account that has no Desktop folder yet."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"

if not shutil.which("xsel"):
    print("journey: xsel is missing (scripts/setup-deps.sh)", file=sys.stderr)
    sys.exit(77)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


def clipboard():
    # As bytes: a text read would turn the "\r\n" between names into "\n".
    return subprocess.run(["xsel", "--clipboard", "--output"], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=10).stdout.decode()


with journey.Journey() as j:
    host = j.program()
    child = j.program("platform_registry_child")
    j.run([host, "--register", j.program("libvantro.so")])
    work = j.folder("work")
    folders = {n: os.path.join(HOME, n) for n in ("W1", "W2", "P1")}
    for f in folders.values():
        os.makedirs(f)
    j.run([child, "write", TREE_KEY + r"\Folders\Work", folders["W1"], "", folders["W2"], ""])
    j.run([child, "write", TREE_KEY + r"\Folders\Play", folders["P1"], ""])

    # The popup menu: Vantro (V) opens on its first group, Play; Down to
    # Work, Right into it (on W1), Down to W2, Return. Files are moved by
    # default.
    one = os.path.join(work, "one.txt")
    write(one, "1")
    app = j.start(["--", one])
    def menus():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), "--class", ""],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout.split()
    wait_for(app, "the menu", lambda: len(menus()) >= 1)
    app.key("v")
    wait_for(app, "the Vantro submenu", lambda: len(menus()) >= 2)
    app.key("Down", "Right")
    wait_for(app, "the Work submenu", lambda: len(menus()) >= 3)
    app.key("Down", "Return")
    rc = app.wait_exit()
    if rc != 0 or os.path.exists(one) or read(os.path.join(folders["W2"], "one.txt")) != "1":
        raise JourneyFailure("after Work > W2: exit %d, W2 holds %r" % (rc, os.listdir(folders["W2"])))

    # A move from another file system (a copy and a delete): a file the
    # target already holds, many files, then another such file. The first
    # question comes before the progress (which shows only after a second
    # of work, and never over a question); once it is answered after that
    # second, the progress shows, and the second question comes over it.
    # The other disk: memory, or (when the test's HOME lies there) the
    # build's own folder.
    where = [d for d in ("/dev/shm", os.getcwd()) if os.path.isdir(d) and os.stat(d).st_dev != os.stat(HOME).st_dev]
    if not where:
        raise JourneyFailure("no folder on another file system than HOME: no move between disks here")
    other = tempfile.mkdtemp(prefix="journey-", dir=where[0])
    atexit.register(shutil.rmtree, other, True)  # after the evidence is kept
    dst = folders["P1"]
    first = os.path.join(other, "first.txt")
    write(first, "new")
    write(os.path.join(dst, "first.txt"), "old")
    many = os.path.join(other, "many")
    os.makedirs(many)
    for i in range(1000):
        open(os.path.join(many, "n%04d" % i), "w").close()
    small = os.path.join(other, "small.txt")
    write(small, "new")
    write(os.path.join(dst, "small.txt"), "old")
    menu = j.run([host, "--list", "--", first, many, small])
    offset = next(l.split("#")[1] for l in menu.splitlines() if l.strip().startswith(dst + "  #"))
    app = j.start(["--invoke", offset, "--", first, many, small])
    app.window("Confirm Replace", limit=120)
    time.sleep(1.2)  # the progress's own delay, so that it shows after this answer
    text = app.answer("Yes", "Confirm Replace", limit=120)
    if "first.txt" not in text:
        raise JourneyFailure("the first replace question reads %r" % text)
    question = app.window("Confirm Replace", limit=120)
    if not any(w.name == "Moving..." for w in app.windows()):
        raise JourneyFailure("the second question came without the progress: %r" % app.windows())
    text = app.answer("Yes", "Confirm Replace", limit=120)
    if "small.txt" not in text:
        raise JourneyFailure("the second replace question reads %r" % text)
    rc = app.wait_exit(limit=120)
    if rc != 0 or read(os.path.join(dst, "small.txt")) != "new" or read(os.path.join(dst, "first.txt")) != "new" \
            or os.path.exists(small) or os.path.exists(many) or len(os.listdir(os.path.join(dst, "many"))) != 1000:
        raise JourneyFailure("after the move: exit %d, left behind %r" % (rc, os.listdir(other)))

    # The names on the clipboard, one a line; another program reads them
    # while the host serves them.
    a, b = os.path.join(work, "a b.txt"), os.path.join(work, "c.txt")
    write(a, "a")
    write(b, "b")
    menu = j.run([host, "--list", "--", a, b])
    def offset_of(caption):
        return next(l.split("#")[1] for l in menu.splitlines() if l.strip().startswith(caption + "  #"))
    def serve(*args):
        # A host that opens no window is not in the accessibility tree
        # (one serving the clipboard ends once another program takes it).
        return subprocess.Popen([host, "--invoke"] + list(args), stdin=subprocess.DEVNULL, cwd=work)

    def ended(proc, what):
        try:
            rc = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise JourneyFailure("the host did not end once " + what)
        if rc != 0:
            raise JourneyFailure("the host ended with exit %d once %s" % (rc, what))

    first = serve(offset_of("Filename(s) to &Clipboard"), "--", a, b)
    names = a + "\r\n" + b
    wait_for(None, "the names on the clipboard", lambda: clipboard() == names)
    # The short names added to them (Ctrl): the clipboard passes to the
    # second host, and the first one ends.
    second = serve(offset_of("8.3 &Filename(s) to Clipboard"), "--ctrl", "--", b)
    wait_for(None, "the short name added", lambda: clipboard() == names + "\r\n" + b)
    ended(first, "the clipboard passed on")
    # Another program copies something: the second host ends too.
    taker = subprocess.Popen(["xsel", "--clipboard", "--input", "--nodetach"], stdin=subprocess.PIPE)
    taker.stdin.write(b"other")
    taker.stdin.close()
    try:
        ended(second, "another program took the clipboard")
    finally:
        taker.kill()
        taker.wait()

    # Desktop, for an account without a Desktop folder: it is made, and
    # the file is on it.
    desktop = os.path.join(HOME, "Desktop")
    if os.path.exists(desktop):
        raise JourneyFailure("the test's own HOME has a Desktop folder already")
    ended(serve(offset_of("&Desktop"), "--", a), "Desktop ran (an error box is a failure here)")
    if os.path.exists(a) or read(os.path.join(desktop, "a b.txt")) != "a":
        raise JourneyFailure("after Desktop: %r" % (os.listdir(desktop) if os.path.isdir(desktop) else None))
