"""Tools > Create Self-Extractor, page by page to the end, with an Unzip To
folder of the journey's own. The program made beside the archive must be
executable; "Test Self-Extracting Zip file now" runs it (its questions take
their defaults) unpacking into a folder of the test's own, which is gone
once the report has closed, and the program run again with its own
arguments unpacks the same files. Both are compared with unzip's
extraction of the archive."""
import glob
import os
import re
import stat

import journey
from journey import JourneyFailure
from zipcheck import same_tree, unzipped

with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs", "deep"), exist_ok=True)
    files = {"readme.txt": "read me\n" * 40, "docs/a.txt": "".join("alpha %d\n" % i for i in range(3000)),
             "docs/deep/b.bin": bytes(range(256)) * 64}
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
    inbox = j.folder("in")
    archive = os.path.join(inbox, "tools.zip")
    j.run([j.program("zipcli"), "add", archive, "--dirnames", "readme.txt", "docs/a.txt", "docs/deep/b.bin"],
          cwd=src, timeout=60)
    want = unzipped(j, archive)
    tested = os.path.join(j.root, "tested")  # the program's own folder, which a test leaves alone

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(re.compile(r"(?i)^tools\.zip - Arvok$"))
    app.menu("Tools", "Create Self-Extractor")
    wiz = app.window("Arvok Self-Extractor")
    # One press at a time: a press is a short animated click, and a second
    # one within it would be taken as the same click.
    def next_page(shows):
        wiz.button("Next >").press()
        journey.wait_for(app, "the page showing %r" % (shows,), lambda: shows().showing)

    next_page(lambda: wiz.entry("Folder:"))
    wiz.entry("Folder:").set_text(tested)
    next_page(lambda: wiz.entry("Title Caption"))
    next_page(lambda: wiz.entry("Command"))
    next_page(lambda: wiz.find("check box", "Unzip automatically"))
    next_page(lambda: wiz.find("list", None))
    exe = os.path.join(inbox, "tools.exe")
    journey.wait_for(app, "the summary names the program",
                     lambda: any(l.text == "Ready to create tools.exe" for l in wiz.find_all("label")))
    lines = wiz.find("list", None).items()
    for line in ("Default unzip folder: " + tested, "Window title: Arvok Self-Extractor", "Overwrite Action: Always",
                 "Display run checkbox: yes", "Unzip automatically: no"):
        if line not in lines:
            raise JourneyFailure("the summary lacks %r: %r" % (line, lines))
    next_page(lambda: wiz.button("Test Self-Extracting Zip file now"))
    test = wiz.button("Test Self-Extracting Zip file now")
    if not os.path.isfile(exe) or not os.stat(exe).st_mode & stat.S_IXUSR:
        raise JourneyFailure("no executable program %s" % exe)

    test.press()
    report = app.window("Test Self-Extracting Zip file")
    text = report.find("text", "Text").text
    if "tools.exe" not in text or "readme.txt" not in text:
        raise JourneyFailure("the test's report does not show the run: %r" % text)
    made = glob.glob(os.path.join(os.environ["TMPDIR"], "arvok-*", "test-*"))
    if len(made) != 1:
        raise JourneyFailure("the test unpacked into %r" % made)
    same_tree(want, made[0])
    app.close(report, then=wiz)
    if os.path.exists(made[0]) or os.path.exists(tested):
        raise JourneyFailure("the test left %r" % [p for p in (made[0], tested) if os.path.exists(p)])
    app.close(wiz, "Close", then=main)
    app.quit()

    # The program on its own, as its receiver runs it.
    out = os.path.join(j.root, "own")
    j.run([exe, "-d", out, "-y"], cwd=j.root, timeout=60)
    same_tree(want, out)
    same_tree(src, out)
