"""Tools > Test on a clean archive and on one whose entry is damaged; the
outcome window's text is read back. Registered first with the -s verb (it
takes no file), so no association question comes."""
import os
import re

import journey
from journey import JourneyFailure
from zipcheck import damage


def test_text(j, archive, caption):
    app = j.start([archive])
    app.window(re.compile(re.escape(caption) + " - Arvok", re.I))
    app.menu("Tools", "Test")
    result = app.window("Test Results")
    text = result.find("text", "Text").text
    app.close(result)
    app.window(re.compile(re.escape(caption) + " - Arvok", re.I))
    app.check()
    app.quit()
    return text


with journey.Journey() as j:
    src = j.folder("src")
    for name, text in {"alpha.txt": "".join("line %d of alpha\n" % i for i in range(2000)),
                       "beta.txt": "beta\n" * 50}.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    inbox = j.folder("in")
    clean = os.path.join(inbox, "clean.zip")
    j.run([j.program("zipcli"), "add", clean, "alpha.txt", "beta.txt"], cwd=src, timeout=60)
    damaged = os.path.join(inbox, "damaged.zip")
    damage(clean, "alpha.txt", damaged)

    j.run([j.program(), "-s", "register"], timeout=60)

    text = test_text(j, clean, "clean.zip")
    if "Testing clean.zip" not in text or "No errors detected" not in text:
        raise JourneyFailure("clean archive: %r" % text)
    text = test_text(j, damaged, "damaged.zip")
    if "Testing damaged.zip" not in text or "No errors detected" in text or "alpha.txt" not in text:
        raise JourneyFailure("damaged archive: %r" % text)
