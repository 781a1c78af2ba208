"""The extension through its host, as the file managers start it: the menu
for a selection of six files sent to the Desktop (with its question); a
copy whose replace question comes after the progress appeared, answered
there; a file, a link and a folder of 255-byte names copied from the popup
and moved; Browse for Folder adding the folder to the list; Configure starting
the configuration program; a move onto the file's own folder refused, with
a failing exit status."""
import os
import re
import subprocess

import journey
from journey import JourneyFailure, wait_for

HOME = os.environ["HOME"]
TREE_KEY = r"SOFTWARE\Drevik\Vantro\1.0"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


with journey.Journey() as j:
    host = j.program()
    child = j.program("platform_registry_child")
    j.run([host, "--register", j.program("libvantro.so")])
    work = j.folder("work")
    os.makedirs(os.path.join(HOME, "Desktop"), exist_ok=True)  # as a desktop account has it
    dst = os.path.join(HOME, "Target")
    os.makedirs(dst, exist_ok=True)
    j.run([child, "write", TREE_KEY + r"\Folders", dst, ""])

    def offset(caption, files):
        menu = j.run([host, "--list", "--"] + files)
        m = re.search(r"^\s*%s  #(\d+)$" % re.escape(caption), menu, re.M)
        if not m:
            raise JourneyFailure("no %r in the menu:\n%s" % (caption, menu))
        return m.group(1)

    # The menu over six files: Vantro > Desktop, and the question first.
    six = [os.path.join(work, "six", "f%d.txt" % i) for i in range(6)]
    for f in six:
        write(f, os.path.basename(f))
    app = j.start(["--"] + six)
    # A popup menu is not in the accessibility tree: its X windows are
    # waited for, and it is driven by its access keys, as a person would.
    def menus():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), "--class", ""],
                              capture_output=True, text=True).stdout.split()
    wait_for(app, "the menu", lambda: len(menus()) >= 1)
    app.key("v")
    wait_for(app, "the submenu", lambda: len(menus()) >= 2)
    app.key("d")
    text = app.answer("OK", "Vantro")
    if "6 files" not in text:
        raise JourneyFailure("the Desktop question reads %r" % text)
    rc = app.wait_exit()
    desktop = os.path.join(HOME, "Desktop")
    moved = sorted(os.listdir(desktop)) if os.path.isdir(desktop) else []
    if rc != 0 or moved != ["f%d.txt" % i for i in range(6)]:
        raise JourneyFailure("after Desktop: exit %d, the Desktop holds %r" % (rc, moved))

    # A copy (Shift reverses the move): many files, then one that the
    # target gets meanwhile; its question comes over the progress.
    many = os.path.join(work, "many")
    os.makedirs(many)
    for i in range(20000):
        open(os.path.join(many, "n%05d" % i), "w").close()
    small = os.path.join(work, "small.txt")
    write(small, "new")
    target = offset(dst, [many, small])
    app = j.start(["--invoke", target, "--shift", "--", many, small])
    progress = app.window("Copying...")
    write(os.path.join(dst, "small.txt"), "old")
    # The question comes once the many files are copied: on a loaded
    # machine that is longer than a window's usual wait.
    text = app.answer("Yes", "Confirm Replace", limit=180)
    if "small.txt" not in text:
        raise JourneyFailure("the replace question reads %r" % text)
    rc = app.wait_exit(limit=120)
    if rc != 0 or read(os.path.join(dst, "small.txt")) != "new" or len(os.listdir(os.path.join(dst, "many"))) != 20000:
        raise JourneyFailure("after the copy: exit %d" % rc)

    # Names as long as the disk takes, 255 bytes (of two-byte characters
    # too): a file, a link and a folder holding such a file are copied
    # from the popup (Shift), then moved with --invoke; no work file is
    # left beside them.
    for name in ("n" * 251 + ".txt", "\u00e9" * 127 + "n"):
        if len(os.fsencode(name)) != 255:
            raise JourneyFailure("the name is %d bytes" % len(os.fsencode(name)))
        longs = os.path.join(work, "long")
        items = [os.path.join(longs, n) for n in (name, "L" + name[1:], "D" + name[1:])]
        write(items[0], "long")
        os.symlink(name, items[1])
        write(os.path.join(items[2], name), "inner")
        app = j.start(["--"] + items)
        wait_for(app, "the menu", lambda: len(menus()) >= 1)
        app.key("v")
        wait_for(app, "the submenu", lambda: len(menus()) >= 2)
        app.key("shift+Return")
        rc = app.wait_exit()
        copied = sorted(os.listdir(dst))
        want = sorted(["many", "small.txt"] + [os.path.basename(i) for i in items])
        if rc != 0 or copied != want or not all(os.path.lexists(i) for i in items):
            raise JourneyFailure("after the copy of 255-byte names: exit %d, the target holds %r" % (rc, copied))
        if read(os.path.join(dst, name)) != "long" or os.readlink(os.path.join(dst, "L" + name[1:])) != name:
            raise JourneyFailure("the copies of 255-byte names differ")
        for i in items:
            subprocess.run(["rm", "-rf", os.path.join(dst, os.path.basename(i))], check=True)
        rc = subprocess.run([host, "--invoke", offset(dst, items), "--"] + items, stdin=subprocess.DEVNULL,
                            timeout=60).returncode
        if rc != 0 or os.listdir(longs) or sorted(os.listdir(dst)) != want:
            raise JourneyFailure("after the move of 255-byte names: exit %d, left %r" % (rc, os.listdir(longs)))
        if read(os.path.join(dst, "D" + name[1:], name)) != "inner":
            raise JourneyFailure("the folder of a 255-byte name lost its file")
        for i in items:
            subprocess.run(["rm", "-rf", os.path.join(dst, os.path.basename(i))], check=True)

    # Browse for Folder: the folder chosen in the dialog gets the file and
    # joins the list.
    browsed = os.path.join(HOME, "Browsed")
    os.makedirs(browsed)
    one = os.path.join(work, "one.txt")
    write(one, "1")
    app = j.start(["--invoke", offset("&Browse for Folder...", [one]), "--", one])
    dlg = app.window("Browse for Folder")
    if not dlg.find("check box", "Add folder to the group").checked:
        raise JourneyFailure("the box to add the folder starts unchecked")
    folders = dlg.find("tree", "Folders")
    folders.focus()
    shown = sorted((d for d in os.listdir(HOME) if not d.startswith(".") and os.path.isdir(os.path.join(HOME, d))),
                   key=str.lower)
    app.key("Home", "Left", "Right", *(["Down"] * (shown.index("Browsed") + 1)))
    wait_for(app, "Browsed selected", lambda: dlg.find("text", "Status").text == browsed)
    dlg.button("OK").press()
    rc = app.wait_exit()
    if rc != 0 or not os.path.exists(os.path.join(browsed, "one.txt")) or os.path.exists(one):
        raise JourneyFailure("after Browse: exit %d" % rc)
    j.run([child, "check", TREE_KEY + r"\Folders", browsed, ""])

    # Configure starts the configuration program beside the extension.
    # (the host starts it and ends at once: it shows no window of its own)
    rc = subprocess.run([host, "--invoke", offset("C&onfigure...", [small]), "--", small],
                        stdin=subprocess.DEVNULL, timeout=60).returncode
    ids = []
    wait_for(None, "the configuration program's window", lambda: ids.extend(subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Configure Vantro$"],
        capture_output=True, text=True).stdout.split()) or ids)
    pid = subprocess.run(["xdotool", "getwindowpid", ids[0]], capture_output=True, text=True).stdout.strip()
    if pid:
        os.kill(int(pid), 9)
    if rc != 0:
        raise JourneyFailure("Configure: exit %d" % rc)

    # A move onto the file's own folder: said so, and the exit status fails.
    inside = os.path.join(dst, "small.txt")
    app = j.start(["--invoke", offset(dst, [inside]), "--", inside])
    text = app.answer("Skip", "Error Moving File or Folder")
    if "the source and the target are the same" not in text:
        raise JourneyFailure("the error reads %r" % text)
    if app.wait_exit() == 0:
        raise JourneyFailure("a failed move ended with exit status 0")
    if read(inside) != "new":
        raise JourneyFailure("the file changed")
