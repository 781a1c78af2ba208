#!/usr/bin/env python3
"""A stand-in for the outside music player on a private bus, for tests: it
owns org.mpris.MediaPlayer2.Cantorra, answers the media player calls and
writes every call to a log, one line each.
Usage: fake_mpris.py ADDRESS LOG STATUS (Playing, Paused or Stopped)"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

address, log_path, status = sys.argv[1:4]
PLAYER = "org.mpris.MediaPlayer2.Player"


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


class Player(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.status = status

    @dbus.service.method(PLAYER, in_signature="", out_signature="")
    def Pause(self):
        log("Pause")
        self.status = "Paused"

    @dbus.service.method(PLAYER, in_signature="", out_signature="")
    def Play(self):
        log("Play")
        self.status = "Playing"

    @dbus.service.method(PLAYER, in_signature="", out_signature="")
    def PlayPause(self):
        log("PlayPause")

    @dbus.service.method(PLAYER, in_signature="s", out_signature="")
    def OpenUri(self, uri):
        log("OpenUri " + uri)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface == PLAYER and prop == "PlaybackStatus":
            return dbus.String(self.status, variant_level=1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"PlaybackStatus": self.status} if interface == PLAYER else {}


DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)
player = Player(bus)
name = dbus.service.BusName("org.mpris.MediaPlayer2.Cantorra", bus)
log("ready")
GLib.MainLoop().run()
