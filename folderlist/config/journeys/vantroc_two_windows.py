"""Two Configure Vantro windows on one settings store, each started with a
runtime folder of its own (as a home shared by two machines gives them):
one renames a group and applies, the other deletes a root folder and
applies; the store then holds the renamed group once and not the folder,
and an Apply of the first window later brings nothing back. Then each
deletes another folder and applies: both deletions stay. Last, one turns
off "Move by default", names the menu "&Mine" and applies, and the other
deletes a folder and applies: the options stay as the first set them, and
the second window's Options show them."""
import os
import subprocess

import pyatspi

import journey
from journey import JourneyFailure, wait_for

FOLDERS_KEY = r"SOFTWARE\Drevik\Vantro\1.0\Folders"
SETTINGS_KEY = r"SOFTWARE\Drevik\Vantro\1.0\Settings"


def extents(app, element):
    return app._call(lambda: element.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def use(app, main):
    app.activate(main)
    app.keys_to(main)


def apply(app, main):
    main.button("Apply").press()
    wait_for(app, "Apply greyed out after the save", lambda: not main.button("Apply").sensitive)


def delete(app, main, tree, name):
    tree.pick(name)
    app.key("Delete")
    app.answer("Yes", "Warning")
    wait_for(app, name + " gone", lambda: name not in tree.items())


with journey.Journey() as j:
    home = os.environ["HOME"]
    p = {n: os.path.join(home, n) for n in ("p1", "p2", "r1", "r2")}
    for path in p.values():
        os.makedirs(path, exist_ok=True)
    store = j.program("platform_registry_child")
    j.run([store, "write", FOLDERS_KEY + r"\Pictures", p["p1"], "", p["p2"], ""])
    j.run([store, "write", FOLDERS_KEY, p["r1"], "", p["r2"], ""])

    def stored(key, name):
        return subprocess.run([store, "check", FOLDERS_KEY + key, name, ""], capture_output=True).returncode == 0

    def expect(key, name, there):
        if stored(key, name) != there:
            raise JourneyFailure("the store %s %s in Folders%s" % ("lacks" if there else "still holds", name, key))

    windows = []
    for side in ("a", "b"):
        runtime = j.folder("runtime-" + side)
        os.chmod(runtime, 0o700)
        app = j.start(env={"XDG_RUNTIME_DIR": runtime})
        main = app.window("Configure Vantro")
        tree = main.find("tree", "Folder list")
        tree.focus()
        app.key("ctrl+Right")  # Expand Groups
        wait_for(app, "the folders shown", lambda: p["p1"] in tree.items())
        windows.append((app, main, tree))
    (a, amain, atree), (b, bmain, btree) = windows
    # Both open where the store says; the second is moved aside, as a person
    # would drag it, so that each can be clicked.
    for wid in b._x_windows(bmain):
        b.xdotool("windowmove", "--sync", wid, "640", "0")
    wait_for(b, "the second window moved aside", lambda: extents(b, bmain)[0] >= 600)

    # A renames Pictures and applies.
    use(a, amain)
    atree.pick("Pictures")
    a.key("F2")
    a.type("Family Pics")
    a.key("Return")
    wait_for(a, "the group renamed", lambda: "Family Pics" in atree.items())
    apply(a, amain)

    # B deletes a root folder and applies: its window then shows the rename.
    use(b, bmain)
    delete(b, bmain, btree, p["r1"])
    apply(b, bmain)
    for name in ("p1", "p2"):
        expect(r"\Family Pics", p[name], True)
        expect(r"\Pictures", p[name], False)
    expect("", p["r1"], False)
    wait_for(b, "B shows the rename", lambda: "Family Pics" in btree.items() and "Pictures" not in btree.items())

    # A makes another change and applies: B's deletion does not come back.
    use(a, amain)
    atree.focus()
    a.key("ctrl+g")
    a.type("Extra")
    a.key("Return")
    wait_for(a, "the group Extra", lambda: "Extra" in atree.items())
    apply(a, amain)
    expect("", p["r1"], False)
    expect(r"\Pictures", p["p1"], False)
    wait_for(a, "A shows B's deletion", lambda: p["r1"] not in atree.items())

    # Each deletes another folder; both deletions stay.
    atree.focus()
    a.key("ctrl+Right")
    wait_for(a, "the folders shown", lambda: p["p1"] in atree.items())
    delete(a, amain, atree, p["p1"])
    apply(a, amain)
    use(b, bmain)
    delete(b, bmain, btree, p["r2"])
    apply(b, bmain)
    expect(r"\Family Pics", p["p1"], False)
    expect(r"\Family Pics", p["p2"], True)
    expect("", p["r2"], False)
    btree.focus()
    b.key("ctrl+Right")
    wait_for(b, "B shows A's deletion", lambda: p["p2"] in btree.items() and p["p1"] not in btree.items())

    # A changes options and applies; B, open since before, deletes a folder
    # and applies: A's options stay, and B's Options show them.
    def expect_options():
        args = [store, "check", SETTINGS_KEY, "MoveByDefault", "dword:0", "MenuCaption", "&Mine"]
        if subprocess.run(args, capture_output=True).returncode != 0:
            raise JourneyFailure("the store lost the options the first window applied")

    use(a, amain)
    amain.button("Options").press()
    opts = a.window("Options")
    opts.find("check box", "Move by default").check(False)
    opts.entry("Menu caption").type("&Mine")
    a.close(opts, "OK", then=amain)
    apply(a, amain)
    expect_options()
    use(b, bmain)
    delete(b, bmain, btree, p["p2"])
    apply(b, bmain)
    expect(r"\Family Pics", p["p2"], False)
    expect_options()
    bmain.button("Options").press()
    opts = b.window("Options")
    if opts.find("check box", "Move by default").checked or opts.entry("Menu caption").text != "&Mine":
        raise JourneyFailure("the second window's Options do not show the options as stored")
    b.close(opts, "Cancel", then=bmain)

    for app, main, _ in windows:
        use(app, main)
        main.button("OK").press(ending=True)
        if app.wait_exit() != 0:
            raise JourneyFailure("OK ended a window with a failure")
