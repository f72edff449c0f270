"""A small client of Kestrava's automation server on the D-Bus session bus.

    from kestrava_client import Kestrava
    k = Kestrava()                                   # the user's session bus
    k.app.OpenDocument("/home/me/maps/world.kvd")
    print(k.document.Title, k.map_view.MapFrameCount)

Arguments the server takes as any value (VARIANT) are passed as GLib.Variant,
for instance k.map_view.PrintPaper("/tmp/page.pdf", GLib.Variant("b", True)).
"""
from gi.repository import Gio, GLib

WELL_KNOWN = "org.kestrava.Kestrava3"
PREFIX = "org.kestrava.Kestrava3."


class BusObject:
    """One object of the server: methods are called by name, properties read
    and written as attributes; object results come back as BusObject."""

    def __init__(self, client, path, interface):
        object.__setattr__(self, "_client", client)
        object.__setattr__(self, "_path", path)
        object.__setattr__(self, "_interface", interface)
        object.__setattr__(self, "_info", None)

    def _introspection(self):
        if self._info is None:
            xml = self._client.call(self._path, "org.freedesktop.DBus.Introspectable", "Introspect", None)[0]
            node = Gio.DBusNodeInfo.new_for_xml(xml)
            iface = node.lookup_interface(self._interface) if node else None
            if iface is None:
                # Objects made on demand say their interface in the XML.
                iface = next(i for i in node.interfaces if i.name.startswith(PREFIX))
                object.__setattr__(self, "_interface", iface.name)
            object.__setattr__(self, "_info", iface)
        return self._info

    def _wrap(self, value):
        if isinstance(value, str) and value.startswith("/") and self._client.looks_like_object(value):
            return self._client.object(value) if value != "/" else None
        return value

    def __getattr__(self, name):
        info = self._introspection()
        prop = info.lookup_property(name)
        if prop is not None:
            value = self._client.call(self._path, "org.freedesktop.DBus.Properties", "Get",
                                      GLib.Variant("(ss)", (self._interface, name)))[0]
            return self._wrap(value)
        method = info.lookup_method(name)
        if method is None:
            raise AttributeError(name)

        def call(*args):
            in_sig = "".join(a.signature for a in method.in_args)
            args = tuple(_path_of(a) if a_info.signature == "o" else a for a, a_info in zip(args, method.in_args))
            params = GLib.Variant("(" + in_sig + ")", args) if in_sig else None
            out = self._client.call(self._path, self._interface, name, params)
            out = [self._wrap(v) for v in out]
            return None if not out else out[0] if len(out) == 1 else tuple(out)

        return call

    def __setattr__(self, name, value):
        prop = self._introspection().lookup_property(name)
        if prop is None:
            raise AttributeError(name)
        if prop.signature == "o":
            value = _path_of(value)
        self._client.call(self._path, "org.freedesktop.DBus.Properties", "Set",
                          GLib.Variant("(ssv)", (self._interface, name, GLib.Variant(prop.signature, value))))

    @property
    def path(self):
        return self._path


def _path_of(value):
    """An object argument: a BusObject by its path, None as "/" (no object),
    a text as the path it is."""
    if value is None:
        return "/"
    if isinstance(value, BusObject):
        return value.path
    return value


class Kestrava:
    def __init__(self, address=None, name=WELL_KNOWN, timeout_ms=60000):
        if address is None:
            self.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        else:
            self.connection = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
        self.name = name
        self.timeout_ms = timeout_ms
        self.app = BusObject(self, "/Application", PREFIX + "Application")
        self.document = BusObject(self, "/Document", PREFIX + "Document")
        self.map_view = BusObject(self, "/MapView", PREFIX + "MapView")
        self.status_bar = BusObject(self, "/StatusBar", PREFIX + "StatusBar")
        self.legend = BusObject(self, "/Legend", PREFIX + "Legend")
        self.layout = BusObject(self, "/Layout", PREFIX + "Layout")
        self.default_graphics_style = BusObject(self, "/DefaultGraphicsStyle", PREFIX + "DefaultGraphicsStyle")

    def call(self, path, interface, method, params):
        reply = self.connection.call_sync(self.name, path, interface, method, params, None,
                                          Gio.DBusCallFlags.NONE, self.timeout_ms, None)
        return reply.unpack() if reply is not None else ()

    def looks_like_object(self, path):
        return path == "/" or path.split("/")[1] in (
            "Application", "Document", "MapView", "MapFrames", "Maps", "Layers", "StatusBar", "Legend", "Layout",
            "DefaultGraphicsStyle", "Symbols", "LabelPlacers", "SysCommands", "Envelopes", "Displays", "LayerSnaps",
            "EditTaskControls", "TrackingLayers", "CancelTrackers", "TrackTargets", "Tools",
            "ContentsControls", "TableSourceControls", "TableSources")

    def object(self, path):
        return BusObject(self, path, "")

    def on_signal(self, path, member, handler):
        """handler(member, args) for the server's signals of that object."""
        return self.connection.signal_subscribe(self.name, None, member, path, None, Gio.DBusSignalFlags.NONE,
                                                lambda c, s, p, i, m, a: handler(m, a.unpack()))

    def pump(self, seconds=0.5):
        """Lets signals arrive."""
        context = GLib.MainContext.default()
        deadline = GLib.get_monotonic_time() + int(seconds * 1e6)
        while GLib.get_monotonic_time() < deadline:
            context.iteration(False)

    def unique_owner_pid(self):
        owner = self.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "GetConnectionUnixProcessID", GLib.Variant("(s)", (self.name,)), None,
                                          Gio.DBusCallFlags.NONE, 5000, None)
        return owner.unpack()[0]

    def close(self):
        self.connection.close_sync(None)
