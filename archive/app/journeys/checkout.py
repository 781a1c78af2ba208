"""Tools > Checkout with the proposed folder and group and "Create icons for
all files": the archive lands in a folder beside it (as unzip extracts it),
the group holds a menu entry for each file and is handed to the desktop's
opener (a stand-in here), and the menu files name the group. Closing the
archive asks about the two folders: No keeps them and the question comes
again when an archive is opened; Yes takes away what the checkout made and
nothing else."""
import os
import re
import stat
import zipfile

import journey
from journey import JourneyFailure
from zipcheck import same_tree, unzipped

CAPTION = re.compile(r"(?i)^tools\.zip - Arvok$")


def answer(app, button):
    text = app.answer(button)
    if "Delete checkout Folders?" not in text or folder not in text or group not in text:
        raise JourneyFailure("unexpected question: %r" % text)


with journey.Journey() as j:
    inbox = j.folder("in")
    archive = os.path.join(inbox, "tools.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        run = zipfile.ZipInfo("run.sh")
        run.external_attr = (stat.S_IFREG | 0o755) << 16
        z.writestr(run, "#!/bin/sh\necho run\n")
        z.writestr("readme.txt", "read me\n" * 30)
        z.writestr("docs/guide.txt", "guide\n" * 300)
    want = unzipped(j, archive)
    folder = os.path.join(inbox, "tools")
    data = os.environ.get("XDG_DATA_HOME") or os.path.join(os.environ["HOME"], ".local", "share")
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.environ["HOME"], ".config")
    group = os.path.join(data, "applications", "tools")
    menu_files = [os.path.join(data, "desktop-directories", "arvok-tools.directory"),
                  os.path.join(config, "menus", "applications-merged", "arvok-tools.menu")]
    # The desktop's opener is a stand-in that notes what it was given.
    bin_ = j.folder("bin")
    handed = os.path.join(j.root, "handed")
    with open(os.path.join(bin_, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\necho "$@" >> "%s"\n' % handed)
    os.chmod(os.path.join(bin_, "xdg-open"), stat.S_IRWXU)

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive], env={"PATH": bin_ + ":" + os.environ["PATH"]})
    app.window(CAPTION)
    app.menu("Tools", "Checkout")
    dlg = app.window("Checkout")
    names = dlg.entry("Group Name:")
    if names.text != "tools":
        raise JourneyFailure("the proposed group is %r" % names.text)
    dlg.button("Next >").press()
    journey.wait_for(app, "the Options page", lambda: dlg.find("radio button", "Create icons for all files").showing)
    dlg.find("radio button", "Create icons for all files").check()
    dlg.button("Create").press()
    app.wait_closed(dlg)
    app.window(CAPTION)
    app.check()

    same_tree(want, folder)
    journey.wait_for(app, "the group is handed to the opener",
                     lambda: os.path.exists(handed) and group in open(handed).read())
    links = sorted(os.listdir(group))
    if links != ["guide.txt.desktop", "readme.txt.desktop", "run.sh.desktop"]:
        raise JourneyFailure("the group holds %r" % links)
    with open(os.path.join(group, "guide.txt.desktop")) as f:
        entry = f.read()
    if os.path.join(folder, "docs", "guide.txt") not in entry:
        raise JourneyFailure("the entry does not lead to its file: %r" % entry)
    for p in menu_files:
        if not os.path.isfile(p):
            raise JourneyFailure("no menu file %s" % p)

    app.menu("File", "Close Archive")
    answer(app, "No")
    app.window("Arvok")
    for p in [folder, group] + menu_files:
        if not os.path.exists(p):
            raise JourneyFailure("%s is gone though the user kept it" % p)
    # Opening an archive closes the one before, none here: the question
    # comes again.
    app.menu("File", "Reopen", re.compile(r"(?i)tools\.zip"))
    answer(app, "Yes")
    app.window(CAPTION)
    for p in [folder, group] + menu_files:
        if os.path.exists(p):
            raise JourneyFailure("%s is left behind" % p)
    if sorted(os.listdir(inbox)) != ["tools.zip"]:
        raise JourneyFailure("the archive's folder holds %r" % os.listdir(inbox))
    app.quit()
