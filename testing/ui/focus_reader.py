#!/usr/bin/python3
"""The screen reader's side of the accessibility-bus tests.

Reports, as JSON lines on stdout, what the AT-SPI bus says is focused, in the
two ways a screen reader learns it:
- events: the source of every focus event, read with pyatspi as Orca reads
  it (the registry's event listeners, libatspi's cache kept current by the
  name and description changes a screen reader listens to);
- state: every object of the application whose state set says focused, found
  by walking its accessible tree afresh with the bus's own calls
  (org.a11y.atspi.Accessible GetChildren, GetState, GetRoleName, Name), as a
  screen reader finds the focus when a window becomes active.

  {"ready": true}
  {"node": {"via": "event" | "state", "role": ..., "name": ..., "description": ..., "focused": ...}}
  {"fenced": N}
  {"error": ...}

Commands on stdin, one a line:
  fence PID N   reports the events the application with process id PID sent
                before this command (a call to the application is answered
                after the events it sent earlier, and the events waiting are
                dispatched first), then the objects its tree says are focused
                now, then {"fenced": N}.
"""

import json
import os
import sys

import dbus
import pyatspi
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import Atspi, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_FOCUSED = 12  # AtspiStateType
STATE_SHOWING = 25

applications = {}
commands = b""


def say(record):
    sys.stdout.write(json.dumps(record, ensure_ascii=True) + "\n")
    sys.stdout.flush()


def timed_out(error):
    """Whether the bus says a call went unanswered in time: libatspi's "The
    process appears to be hung", D-Bus's NoReply or Timeout. A busy
    application answers late; it has not gone."""
    words = str(error)
    name = error.get_dbus_name() if isinstance(error, dbus.DBusException) else ""
    return ("appears to be hung" in words or name in ("org.freedesktop.DBus.Error.NoReply",
                                                      "org.freedesktop.DBus.Error.Timeout"))


def patiently(call):
    """Makes a call to the application again for as long as the bus reports it
    as timed out; every other failure is the caller's."""
    while True:
        try:
            return call()
        except Exception as error:
            if not timed_out(error):
                raise
            sys.stderr.write("focus_reader: the application answered late (%s); asking again\n" % error)


def text(read):
    try:
        return patiently(read) or ""
    except Exception as error:  # an object gone by the time it is read
        return "<unreadable: %s>" % error


def on_focus(event):
    if not event.detail1:
        return
    source = event.source
    states = text(lambda: source.getState())
    say({"node": {
        "via": "event",
        "role": text(source.getRoleName),
        "name": text(lambda: source.name),
        "description": text(lambda: source.description),
        "focused": not isinstance(states, str) and states.contains(pyatspi.STATE_FOCUSED),
    }})


def accessibility_bus():
    address = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address), mainloop=DBusGMainLoop())


bus = None


def has(states, state):
    return bool(int(states[state // 32]) & (1 << (state % 32)))


class FocusedState:
    """Walks the application's tree level by level, every call of a level
    sent at once, and reports the objects whose state says focused."""

    def __init__(self, bus_name, number):
        self.bus_name = bus_name
        self.number = number
        self.waiting = 0
        self.next_level = []
        self.found = []

    def call(self, path, interface, method, signature, arguments, handler):
        self.waiting += 1

        def reply(*values):
            handler(*values)
            self.answered()

        def failed(error):
            if timed_out(error):  # asked again: a busy application answers late
                self.waiting -= 1
                return self.call(path, interface, method, signature, arguments, handler)
            self.answered()  # an object gone meanwhile holds no focus

        bus.call_async(self.bus_name, path, interface, method, signature, arguments, reply, failed)

    def answered(self):
        self.waiting -= 1
        if self.waiting == 0:
            self.walk(self.next_level)

    def walk(self, level):
        self.next_level = []
        if not level:
            return self.finish()
        for path in level:
            self.call(path, ACCESSIBLE, "GetState", "", (), lambda states, path=path: self.state(path, states))

    def state(self, path, states):
        if not has(states, STATE_SHOWING) and path != "/org/a11y/atspi/accessible/root":
            return  # nothing hidden holds the focus
        if has(states, STATE_FOCUSED):
            self.found.append(path)
        self.call(path, ACCESSIBLE, "GetChildren", "", (), self.children)

    def children(self, references):
        self.next_level += [str(path) for name, path in references if str(name) == self.bus_name]

    def finish(self):
        for path in self.found:
            proxy = bus.get_object(self.bus_name, path, introspect=False)
            say({"node": {
                "via": "state",
                "role": text(lambda: str(proxy.GetRoleName(dbus_interface=ACCESSIBLE))),
                "name": text(lambda: str(proxy.Get(ACCESSIBLE, "Name", dbus_interface=dbus.PROPERTIES_IFACE))),
                "description": text(lambda: str(proxy.Get(ACCESSIBLE, "Description",
                                                          dbus_interface=dbus.PROPERTIES_IFACE))),
                "focused": True,
            }})
        say({"fenced": self.number})


def application(pid):
    if pid in applications:
        return applications[pid]
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(patiently(lambda: desktop.childCount)):
        app = patiently(lambda: desktop.getChildAtIndex(index))
        if app is not None and patiently(app.get_process_id) == pid:
            applications[pid] = app
            return app
    return None


def fence(pid, number):
    app = application(pid)
    if app is None:
        say({"error": "no application with process id %d on the desktop" % pid})
        return
    # Component extents are never cached: this call reaches the application,
    # and its answer comes after every event the application sent before it.
    window = patiently(lambda: app.getChildAtIndex(0))
    if window is not None:
        patiently(lambda: window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    # Those events wait in the bus connection's queue or in libatspi's list of
    # deferred events, both dispatched at higher priority than this.
    GLib.idle_add(lambda: FocusedState(app.app.bus_name, number).walk(["/org/a11y/atspi/accessible/root"]),
                  priority=GLib.PRIORITY_LOW)


def on_command(source, condition):
    global commands
    chunk = os.read(sys.stdin.fileno(), 4096)
    if not chunk:
        pyatspi.Registry.stop()
        return False
    commands += chunk
    while b"\n" in commands:
        line, commands = commands.split(b"\n", 1)
        words = line.decode().split()
        if len(words) == 3 and words[0] == "fence":
            # A failure is said, never left to end this watch silently: the
            # test would wait for an answer that cannot come.
            try:
                fence(int(words[1]), int(words[2]))
            except Exception as error:
                say({"error": "the fence failed: %s" % error})
        else:
            say({"error": "unknown command: " + line.decode(errors="replace")})
    return True


# libatspi calls an application hung when it does not answer within 0.8 s,
# which a busy machine often takes; such calls are made again (patiently).
# The limit only bounds how long one try waits.
Atspi.set_timeout(10000, 60000)
bus = accessibility_bus()
pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
# As a screen reader does: changed names and descriptions reach its cache.
pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name",
                                       "object:property-change:accessible-description")
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_command)
say({"ready": True})
# Without pyatspi's idle that lets other Python threads run (there are none
# here): it is always ready, and the fence's idle would never come.
pyatspi.Registry.start(gil=False)
