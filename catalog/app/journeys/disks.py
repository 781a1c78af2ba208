"""Helpers of the journeys that meet a person's disks: a small tmpfs that
fills up, and a folder seen through a read-only mount. Both need root; they
are unmounted whatever the journey did."""
import contextlib
import errno
import os
import subprocess


def _run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


@contextlib.contextmanager
def small_tmpfs(folder, size):
    """A tmpfs of size bytes mounted on folder."""
    _run("mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size, "tmpfs", folder)
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", folder], check=False)


@contextlib.contextmanager
def read_only_view(folder, view):
    """folder bound read-only at view."""
    _run("mount", "--bind", folder, view)
    try:
        _run("mount", "-o", "remount,ro,bind", view)
        yield view
    finally:
        subprocess.run(["umount", "-l", view], check=False)


def fill(folder):
    """Takes every free byte of folder's disk with the file .fill."""
    path = os.path.join(folder, ".fill")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        for chunk in (b"\0" * 4096, b"\0"):
            while True:
                try:
                    os.write(fd, chunk)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
                    break
    finally:
        os.close(fd)


def unfill(folder):
    """Gives back what fill took."""
    os.unlink(os.path.join(folder, ".fill"))


def files_of(folder):
    """Every file of folder with its bytes."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = f.read()
    return out
