#!/usr/bin/python3
"""Runs one journey on an X server and buses of its own.

    run_journey.py SCRIPT [ARG...]

Starts Xvfb (it picks a free display itself: -displayfd) with a screen of
JOURNEY_SCREEN ("800x600"; 1280x1024 when unset), a private session
bus and the accessibility bus (at-spi-bus-launcher, which starts the
registry), then SCRIPT with /usr/bin/python3 and the journey module on its
path. Everything it started is ended afterwards, whatever happened: each
child runs in a process group of its own, ended by its id, and dies with
the runner should the runner itself be killed.

Exit status: the journey's; 77 (skipped) when Xvfb, the accessibility bus
or pyatspi is missing; 2 when the X server or a bus could not be started.
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER_PATHS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
START_LIMIT = 30.0  # seconds for the X server and the buses to come up
SCREEN = "1280x1024"  # the screen of a journey that asks for none

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    os.setpgrp()
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _which(name):
    for d in os.environ.get("PATH", "/usr/bin:/bin").split(":"):
        p = os.path.join(d, name)
        if os.access(p, os.X_OK):
            return p
    return None


def _skip(why):
    print("journey skipped: " + why)
    sys.exit(SKIP)


class Children:
    def __init__(self):
        self.procs = []

    def start(self, argv, env, **kw):
        p = subprocess.Popen(argv, env=env, preexec_fn=_die_with_parent, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def end_all(self):
        # Last started first; the whole group of each, by its id.
        for p in reversed(self.procs):
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(p.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    p.wait(timeout=5)
                    break
                except subprocess.TimeoutExpired:
                    continue
            # The group may outlive its leader (a bus the launcher started).
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def _read_line(fd, limit, what):
    deadline = time.monotonic() + limit
    data = b""
    import select
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError(what + " did not start within %d s" % limit)
        r, _, _ = select.select([fd], [], [], left)
        if r:
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(what + " ended before it started")
            data += chunk
    return data.decode().strip()


def _start_x(children, env):
    r, w = os.pipe()
    # -r: no key auto-repeat. Keys are typed as a press and a release; on a
    # loaded machine the release can come later than the repeat delay, and
    # the server would then type the letter twice.
    screen = os.environ.get("JOURNEY_SCREEN") or SCREEN
    children.start(["Xvfb", "-displayfd", str(w), "-screen", "0", screen + "x24", "-nolisten", "tcp",
                    "-noreset", "-r"], env, pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    try:
        return ":" + _read_line(r, START_LIMIT, "Xvfb")
    finally:
        os.close(r)


def _start_session_bus(children, env):
    r, w = os.pipe()
    children.start(["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=%d" % w], env, stderr=subprocess.DEVNULL,
                   pass_fds=(w,))
    os.close(w)
    try:
        return _read_line(r, START_LIMIT, "the session bus")
    finally:
        os.close(r)


def _start_accessibility_bus(children, env, launcher):
    children.start([launcher, "--launch-immediately"], env, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + START_LIMIT
    while time.monotonic() < deadline:
        # Asked without starting a second launcher through bus activation.
        got = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--reply-timeout=2000",
                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                             env=env, capture_output=True, text=True)
        if got.returncode == 0 and "true" in got.stdout:
            return
        time.sleep(0.05)  # polling a process that is starting; not a wait for the program under test
    raise RuntimeError("the accessibility bus did not start within %d s" % START_LIMIT)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not _which("Xvfb"):
        _skip("Xvfb is missing")
    launcher = next((p for p in LAUNCHER_PATHS if os.access(p, os.X_OK)), None)
    if not launcher or not _which("dbus-daemon"):
        _skip("the accessibility bus (at-spi2-core) or dbus-daemon is missing")
    if subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], capture_output=True).returncode != 0:
        _skip("python3-pyatspi is missing")

    children = Children()
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XAUTHORITY",
              "SESSION_MANAGER", "SUITE_TEST"):
        env.pop(k, None)

    def on_signal(sig, _):
        children.end_all()
        sys.exit(128 + sig)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, on_signal)
    try:
        try:
            env["DISPLAY"] = _start_x(children, env)
            env["DBUS_SESSION_BUS_ADDRESS"] = _start_session_bus(children, env)
            _start_accessibility_bus(children, env, launcher)
        except RuntimeError as e:
            print("journey: " + str(e), file=sys.stderr)
            return 2
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "0",
            "PYTHONPATH": HERE + (":" + env["PYTHONPATH"] if env.get("PYTHONPATH") else ""),
            "PYTHONDONTWRITEBYTECODE": "1",
            # Sounds a program plays go nowhere: with every audio output
            # ranked out, the media framework falls back to its null sink,
            # so no journey reaches a sound server or the audio hardware.
            "GST_PLUGIN_FEATURE_RANK": ",".join(s + ":NONE" for s in (
                "pulsesink", "pipewiresink", "alsasink", "jackaudiosink", "oss4sink", "osssink", "openalsink")),
        })
        journey = children.start(["/usr/bin/python3", "-u"] + sys.argv[1:], env)
        return journey.wait()
    finally:
        children.end_all()


if __name__ == "__main__":
    sys.exit(main())
