#!/usr/bin/env python3
"""A stand-in for the udisks2 service on a private bus, for tests: it owns
org.freedesktop.UDisks2, answers the block and file-system calls of the
objects named on the command line and writes every call to a log, one line
each. Usage: fake_udisks.py ADDRESS LOG MOUNTPATH OBJECT..."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

address, log_path, mount_path = sys.argv[1:4]
objects = sys.argv[4:]


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


class Device(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="sa{sv}", out_signature="")
    def SetLabel(self, label, options):
        log("SetLabel %s %s" % (self.path, label))

    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}", out_signature="")
    def Unmount(self, options):
        log("Unmount %s" % self.path)

    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}", out_signature="s")
    def Mount(self, options):
        log("Mount %s" % self.path)
        return mount_path

    @dbus.service.method("org.freedesktop.UDisks2.Block", in_signature="sa{sv}", out_signature="")
    def Format(self, fstype, options):
        log("Format %s %s label=%s" % (self.path, fstype, options.get("label", "")))


DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)
name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
devices = [Device(bus, o) for o in objects]
log("ready")
GLib.MainLoop().run()
