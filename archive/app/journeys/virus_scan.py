"""Tools > Virus Scan with no scanner set: the question leads to Customize,
where a stand-in scanner (a script that notes its arguments and what it
finds in the scan folder) and the parameters "--report=%f %d" are entered.
A scan whose scanner writes a report and ends with 0 shows the report; a
scan whose scanner writes none and ends with 1 (what scanners commonly
end with when they found something) says it is complete, names the status
and what it commonly means. The scan folder is gone after each scan."""
import os
import re
import stat
import zipfile

import journey
from journey import JourneyFailure
from arvokui import start_registered
from zipcheck import same_tree, unzipped

CAPTION = re.compile(r"(?i)^demo\.zip - Arvok$")

with journey.Journey() as j:
    log = j.folder("log")
    scanner = os.path.join(j.folder("bin"), "scanner")
    with open(scanner, "w") as f:
        f.write("#!/bin/sh\n"
                'n=$(cat "{log}/mode")\n'
                'for a in "$@"; do [ -d "$a" ] && cp -R "$a" "{log}/seen.$n"; done\n'
                'if [ "$n" = 1 ]; then r="${{1#--report=}}"; echo "demo.zip: nothing found" > "$r"; fi\n'
                # Noted last, when all else is done.
                'printf "%s\\n" "$@" > "{log}/tmp" && mv "{log}/tmp" "{log}/args.$n"\n'
                '[ "$n" = 1 ] && exit 0\n'
                "exit 1\n".format(log=log))  # what scanners commonly end with when they found something
    os.chmod(scanner, stat.S_IRWXU)
    archive = os.path.join(j.folder("in"), "demo.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "hello\n" * 20)
        z.writestr("docs/a.txt", "alpha\n" * 100)
    want = unzipped(j, archive)

    app = start_registered(j, [archive], CAPTION)
    app.menu("Tools", "Virus Scan")
    text = app.answer("Yes")
    if not text.startswith("You need to configure Arvok to use a virus scanner"):
        raise JourneyFailure("unexpected question: %r" % text)
    cust = app.window("Customize")
    app.keys_to(cust)
    app.key("alt+s")
    app.type(scanner)
    cust.entry("Parameters:").set_text("--report=%f %d")
    app.close(cust, "OK")

    def scan(n):
        with open(os.path.join(log, "mode"), "w") as f:
            f.write(str(n))
        app.window(CAPTION)
        app.menu("Tools", "Virus Scan")
        text = app.answer("Yes")
        if text != "Scan the contents of demo.zip for virus infection?":
            raise JourneyFailure("unexpected question: %r" % text)
        args = None

        def scanned():
            nonlocal args
            p = os.path.join(log, "args.%d" % n)
            args = open(p).read().splitlines() if os.path.exists(p) else None
            return args is not None

        journey.wait_for(app, "the scanner runs", scanned, limit=60)
        if len(args) != 2 or not args[0].startswith("--report=/") or not args[0].endswith("/vsp.txt") \
                or not args[1].endswith("/vs/"):
            raise JourneyFailure("the scanner got %r" % args)
        same_tree(want, os.path.join(log, "seen.%d" % n))
        return args

    args = scan(1)
    report = app.window("Virus Scan Report")
    shown = report.find("text", "Text").text
    if "demo.zip: nothing found" not in shown:
        raise JourneyFailure("the report shows %r" % shown)
    app.close(report)
    if os.path.exists(args[1]):
        raise JourneyFailure("the scan folder is left behind")

    args = scan(2)
    text = app.answer("OK", title="Arvok")  # not the wait while the scanner ends
    if text != ("Virus scanning operation complete.\nThe scanner ended with status 1, which most scanners give "
                "when they found an infected file."):
        raise JourneyFailure("unexpected outcome: %r" % text)
    app.window(CAPTION)
    if os.path.exists(args[1]):
        raise JourneyFailure("the scan folder is left behind")
    app.check()
    app.quit()
