"""A picture and a sound attached to an entry in Edit > Picture/Sound (the
sound named beside the catalog, the picture chosen with Browse), saved; the
attachment line read back with qivdump; View > Picture shows the picture at
its own size with a scroll bar and closes on a key; View > Sound plays the
sound (the player's controls show while it plays) and, chosen again, stops
it (they go). The player's output is a null sink (JOURNEY_SOUND below)."""
import os
import re
import struct
import tempfile
import wave
import zlib

import journey
import qiv_common
from journey import JourneyFailure


def write_png(path, width, height):
    raw = b"".join(b"\0" + b"".join(bytes((x % 256, y % 256, 128)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# A picture's file name, its folders included, has at most 65 characters;
# the journey's own folder lies wherever TMPDIR is, so the picture gets a
# short folder of its own.
with journey.Journey() as j, tempfile.TemporaryDirectory(prefix="qp", dir="/tmp") as pictures:
    program = j.folder("program")
    # Line 21 wide enough for the full path a file dialog gives.
    qiv_common.make_books(j, program, [["Dune", "Herbert", "12.50", "3"]], qiv_common.WIDTHS[:20] + [200])
    # A wide picture (wider than the picture window, lower than it) and
    # a minute of silence, longer than the journey lets it play.
    picture = os.path.join(pictures, "wide.png")
    write_png(picture, 1000, 120)
    with wave.open(os.path.join(program, "chime.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(8000)
        w.writeframes(b"\x80" * 480000)

    app, main = qiv_common.start(j, program)
    app.menu("View", "Previous")
    app.menu("Edit", "Picture/Sound")
    editor = app.window("Edit Picture/Sound")
    editor.entry("Sound:").type("chime.wav")
    # The second Browse is the picture's.
    editor.find_all("push button", "Browse")[1].press()
    files = app.window("Select Picture File")
    files.entry(re.compile("^File name")).type(picture)
    app.key("Return")
    app.wait_closed(files)
    box = editor.entry("Image:")
    journey.wait_for(app, "the chosen picture in the Image box (%r)" % box.text, lambda: box.text == picture)
    app.close(editor, "Save", then=main)
    app.check()

    out = j.run([j.program("qivdump"), "show", program, "BOOKS"])
    entry = [l.split("\t") for l in out.splitlines() if l.startswith("1\t")][0]
    if entry[5 + 20] != "chime.wav\\x01" + picture:
        raise JourneyFailure("the attachment line on disk reads %r" % entry[5 + 20])

    app.menu("View", "Picture")
    shown = app.window("Picture")
    image = shown.find(None, "Picture")
    size = qiv_common.extents(app, image)[2:]
    if tuple(size) != (1000, 120):
        raise JourneyFailure("the picture shows %r pixels, not 1000 by 120" % (size,))
    bars = shown.find_all("scroll bar")
    if len(bars) != 1:
        raise JourneyFailure("the picture window shows %d scroll bars" % len(bars))
    app.keys_to(shown)
    app.key("space")
    app.wait_closed(shown)

    app.menu("View", "Sound")
    level = main.find_all(None, "Sound level", showing_only=False)[0]
    journey.wait_for(app, "the sound playing, its controls shown", lambda: level.showing)
    app.menu("View", "Sound")
    journey.wait_for(app, "the sound stopped, its controls gone", lambda: not level.showing)
    app.check()
    qiv_common.quit(app)
