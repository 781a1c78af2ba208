"""An archive of 65,535 entries (the most a plain directory holds), made by
python's zipfile: the window shows every one and sorts it by name both
ways."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

COUNT = 65535

with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "big.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        for i in range(COUNT):
            z.writestr("f%05d.txt" % i, "%d\n" % i)
    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(re.compile(r"(?i)^big\.zip - Arvok$"))
    journey.wait_for(app, "%d objects shown" % COUNT,
                     lambda: main.find_all("label", re.compile(r"^%d object\(s\)" % COUNT)))
    app.menu("View", "Details")
    main = app.window(re.compile(r"(?i)^big\.zip - Arvok$"))
    table = main.find("table", "File List")
    # The tree holds 393,210 cells: the header and the first row are asked
    # of the table's cell interface, never looked for among its children.
    header = journey.Element(app, app._call(lambda: table.acc.queryTable().getColumnHeader(0)))

    def first_row():
        return app._call(lambda: table.acc.queryTable().getAccessibleAt(0, 0).name).lower()

    for first in ("f00000.txt", "f65534.txt", "f00000.txt"):
        header.click()
        journey.wait_for(app, "%s first" % first, lambda: first_row() == first)
    app.check()
    app.quit()
