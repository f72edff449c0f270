#!/usr/bin/python3
"""Drives Kestrava over a private session bus, as another program would:
registration writes the activation file, a client's first call starts
"Kestrava -Automation", the client opens the sample document, reads the map
names and layer counts, saves to a new path and receives the document's
events; the program ends when the client has left the bus.

Usage: bus_client_test.py <Kestrava> <kvmakesample>  (exit 77: skipped)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(77)


def tools_or_skip():
    """dbus-daemon, the GObject bindings and the imaging library, which the
    bus tests need (exit 77 without them)."""
    if not shutil.which("dbus-daemon"):
        skip("dbus-daemon is not installed, so there is no bus to test on")
    try:
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import GLib  # noqa: F401
        import PIL.Image  # noqa: F401 (exported pictures are read back)
    except (ImportError, ValueError) as e:
        skip("the Python GObject bindings or the imaging library are missing: %s" % e)


def sample_data():
    """The sample data folder, found as scripts/env.sh finds it; a test that
    needs it fails without it rather than passing unseen."""
    data = os.environ.get("KESTRAVA_DATA") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "kestrava", "sample-data")
    samples = os.path.join(data, "samples")
    if not os.path.isdir(samples):
        print("FAILED: no sample data in %s (scripts/setup.sh fetches it; KESTRAVA_DATA names another place)" % samples)
        sys.exit(1)
    return data, samples


def test_environment(work, data):
    """The environment of every program a test starts: settings in the work
    folder (which also marks the programs as this test's), no screen."""
    env = dict(os.environ)
    env.update({
        "KESTRAVA_DATA": data,
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "KESTRAVA_HOME": os.path.join(work, "home"),
        "QT_QPA_PLATFORM": "offscreen",
        "KESTRAVA_NO_SPLASH": "1",
        "KESTRAVA_AUTOMATION_IDLE_MS": "30000",
    })
    os.makedirs(env["KESTRAVA_HOME"], exist_ok=True)
    return env


def start_bus(env):
    """A private session bus: the daemon and its address."""
    daemon = subprocess.Popen([shutil.which("dbus-daemon"), "--session", "--nofork", "--print-address=1"], env=env,
                              stdout=subprocess.PIPE, text=True, start_new_session=True)
    address = daemon.stdout.readline().strip()
    assert address, "the bus did not start"
    return daemon, address


def end_started(daemon, env):
    """Ends the bus and every program the test started, also those the bus
    started for a client (they carry the test's KESTRAVA_HOME): a failed
    test leaves nothing running that would hold ctest's output open."""
    if daemon and daemon.poll() is None:
        daemon.terminate()
        try:
            daemon.wait(10)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()
    mark = ("KESTRAVA_HOME=" + env["KESTRAVA_HOME"]).encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if mark not in f.read() + b"\0":
                    continue
            os.kill(int(entry), signal.SIGKILL)
        except (OSError, ProcessLookupError):
            continue


def main():
    program, makesample = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    tools_or_skip()
    from gi.repository import GLib
    from kestrava_client import Kestrava
    data, samples = sample_data()

    work = tempfile.mkdtemp(prefix="kv-automation-")
    env = test_environment(work, data)
    daemon = None
    try:
        # The sample document, written beside the sample data.
        sample = os.path.join(work, "sample.kvd")
        subprocess.run([makesample, sample], check=True, env=env, stdout=subprocess.DEVNULL, timeout=120)

        # Registration writes the activation file that the bus starts the program by.
        subprocess.run([program, "-RegServer"], check=True, env=env, timeout=60)
        service = os.path.join(env["XDG_DATA_HOME"], "dbus-1", "services", "org.kestrava.Kestrava3.service")
        with open(service) as f:
            text = f.read()
        assert "Name=org.kestrava.Kestrava3\n" in text, text
        assert '"%s" -Automation' % program in text, text

        daemon, address = start_bus(env)

        client = Kestrava(address)
        events = []
        for member in ("OpenDocument", "SaveDocument", "NewDocument", "CloseDocument"):
            client.on_signal("/Document", member, lambda m, a: events.append(m))

        # The first call starts the program (activation by the bus).
        client.app.OpenDocument(sample)
        pid = client.unique_owner_pid()
        view = client.map_view
        count = view.MapFrameCount
        assert count >= 2, count
        names = []
        layers = []
        for i in range(count):
            m = view.MapFrame(i)
            names.append(m.Name)
            layers.append(m.LayerCount)
        print("maps:", names, "layers:", layers)
        assert all(names), names
        assert layers[0] >= 3, layers

        frame = view.MapFrameData(-99)
        assert frame is not None
        assert frame.getFixedScales(-1) == 0.0
        assert frame.getFixedScales(frame.getFixedScalesCount()) == 0.0
        # A point past the mask leaves the values sent.
        assert frame.MaskPoint(frame.MaskPointCount, 1.5, 2.5) == (1.5, 2.5)
        assert view.MapFrameData(count) is None

        objects_handed_in(client, view, samples)

        # The edit task control and the frame's display are objects too.
        tasks = client.document.EditTaskControl
        assert tasks is not None
        assert tasks.StartTask() is False  # nothing is edited
        display = frame.Display
        assert display.ScaleRatio > 0, display.ScaleRatio
        shown = display.VisibleExtent
        assert shown.XMin < shown.XMax, (shown.XMin, shown.XMax)

        objects_outlive_other_clients(client, view, address)
        objects_belong_to_their_client(client, address)
        fixed_scale_is_a_scale(view)
        calls_wait_for_the_running_one(client, address, work)

        # An interface the object does not have is refused as such.
        try:
            client.call("/Document", "org.kestrava.Kestrava3.NoSuchThing", "Title", None)
            raise AssertionError("an unknown interface was answered")
        except GLib.Error as e:
            assert "UnknownInterface" in e.message, e.message

        # A path the user cannot write to is refused with words, the document keeps its path.
        doc = client.document
        try:
            doc.SaveAs("/proc/no-such-place/x.kvd")
            raise AssertionError("a save into a missing folder was accepted")
        except GLib.Error as e:
            assert "does not exist" in e.message, e.message
        assert doc.DocumentPathName == sample, doc.DocumentPathName
        # A save that fails as it writes tells why, once.
        try:
            doc.SaveAs(os.path.join(work, "n" * 300 + ".kvd"))
            raise AssertionError("a name too long for the file system was saved")
        except GLib.Error as e:
            assert "No file was written" in e.message and e.message.count("could not be saved") == 1, e.message
        assert doc.DocumentPathName == sample, doc.DocumentPathName

        # Properties are written through the bus's property interface.
        doc.ReferenceScale = 25000.0
        assert doc.ReferenceScale == 25000.0, doc.ReferenceScale
        assert frame.ReferenceScale == 25000.0, frame.ReferenceScale

        saved = os.path.join(work, "saved copy.kvd")
        doc.SaveAs(saved)
        assert os.path.getsize(saved) > 0
        assert doc.DocumentPathName == saved, doc.DocumentPathName
        client.pump(1.0)
        print("events:", events)
        assert "OpenDocument" in events and "SaveDocument" in events, events
        assert events.index("OpenDocument") < events.index("SaveDocument"), events

        windowless_prompts_go_to_the_client(client, work, saved)
        documents_take_their_objects(client, saved)
        opening_tells_of_what_was_repaired(client, work, saved)
        unchanged_table_sessions_end(client, work, saved)

        # The client leaves: the program started for it ends.
        client.close()
        deadline = time.time() + 30
        while time.time() < deadline and os.path.exists("/proc/%d" % pid):
            try:
                with open("/proc/%d/stat" % pid) as f:
                    if f.read().split()[2] == "Z":
                        break
            except OSError:
                break
            time.sleep(0.2)
        gone = not os.path.exists("/proc/%d" % pid)
        if not gone:
            with open("/proc/%d/stat" % pid) as f:
                gone = f.read().split()[2] == "Z"
        assert gone, "the program started for the client still runs"

        exit_cancel_round_trip(program, env, address)
        shown_program_round_trip(program, env, address, sample, work)
        idle_program_ends(program, env, address)
        windowless_on_a_screen(program, env, address, work, sample, samples)

        # Unregistration removes the activation file.
        subprocess.run([program, "-UnregServer"], check=True, env=env, timeout=60)
        assert not os.path.exists(service)
        print("PASSED")
    finally:
        end_started(daemon, env)
        shutil.rmtree(work, ignore_errors=True)


def objects_handed_in(client, view, samples):
    """A client hands the program objects it had the program make: a layer
    of a data file added to the active map (the view tells LayerAdd with the
    same path), an envelope as the frame's fixed extent (kept as a copy).
    Paths the program did not publish, or objects of the wrong kind, are
    refused with words."""
    from gi.repository import GLib
    added = []
    client.on_signal("/MapView", "LayerAdd", lambda m, a: added.append(a[0]))
    active = view.MapFrame(view.ActiveMapFrameIndex)
    before = active.LayerCount
    layer = client.app.NewLayerFromFile(os.path.join(samples, "rivers.geojson"))
    assert layer.Name == "rivers", layer.Name
    client.document.AddLayer(layer, None)
    assert active.LayerCount == before + 1, (before, active.LayerCount)
    assert wait_for(lambda: layer.path in added, 5, client), (layer.path, added)

    def refused(call, words):
        try:
            call()
        except GLib.Error as e:
            assert words in e.message, e.message
            assert "InvalidArgs" in e.message, e.message
            return
        raise AssertionError("accepted: " + words)

    refused(lambda: client.document.AddLayer("/Layers/999999", None), "names no object of this program")
    refused(lambda: client.document.AddLayer("/Elsewhere/1", None), "names no object of this program")
    refused(lambda: client.document.AddLayer(client.document, None), "no layer")
    refused(lambda: client.app.NewLayerFromFile("relative/rivers.geojson"), "not an absolute path")
    refused(lambda: client.app.NewEnvelope(3.0, 0.0, 1.0, 1.0), "minimum lies above")
    refused(lambda: client.app.NewLayerFromFile(samples), "is a folder, not a data set")
    assert active.LayerCount == before + 1

    # A file geodatabase is one data set: its folder is added by its path.
    gdb = os.path.join(tempfile.mkdtemp(prefix="kv-gdb-"), "holdout.gdb")
    subprocess.run(["ogr2ogr", "-f", "OpenFileGDB", gdb, os.path.join(samples, "rivers.geojson"), "-nln", "gdb_rivers", "-nlt", "MULTILINESTRING"],
                   check=True, timeout=60)
    try:
        gdb_layer = client.app.NewLayerFromFile(gdb)
        assert gdb_layer.Name, "the geodatabase's layer has no name"
        client.document.AddLayer(gdb_layer, None)
        assert active.LayerCount == before + 2, (before, active.LayerCount)
        assert wait_for(lambda: gdb_layer.path in added, 5, client), (gdb_layer.path, added)
    finally:
        shutil.rmtree(os.path.dirname(gdb), ignore_errors=True)
    variant_objects_arrive(client, view, layer)

    frame = view.MapFrameData(-99)
    box = client.app.NewEnvelope(-10.0, -5.0, 20.0, 15.0)
    frame.FixedEnvelope = box
    kept = frame.FixedEnvelope
    assert kept is not None and kept.path != box.path, (kept, box.path)
    assert (kept.XMin, kept.YMin, kept.XMax, kept.YMax) == (-10.0, -5.0, 20.0, 15.0)
    refused(lambda: setattr(frame, "FixedEnvelope", "/Envelopes/999999"), "names no object of this program")
    frame.FixedEnvelope = None
    assert frame.FixedEnvelope is None


def variant_objects_arrive(client, view, layer):
    """Objects sent inside a variant argument are the objects named, alone
    or in a list: the identify pane shows a feature of the layer sent, a
    label placer draws on the display sent."""
    from gi.repository import GLib
    identify = 33417
    view.KvSysMessageProc(identify, GLib.Variant("o", layer.path), 1, GLib.Variant("i", 1))
    view.KvSysMessageProc(identify, GLib.Variant("av", [GLib.Variant("o", layer.path)]), 1, GLib.Variant("i", 2))
    expect_error(view.KvSysMessageProc, "has no feature 99999999", identify, GLib.Variant("o", layer.path), 1,
                 GLib.Variant("i", 99999999))
    placer = client.app.CreateObject("Kestrava3.KvDLabelPlacer")
    expect_error(placer.Initial2, "is no display", GLib.Variant("o", client.app.NewEnvelope(0.0, 0.0, 1.0, 1.0).path))
    # The other frame's display shows no picture (it is not drawn): the
    # placer drawing on it says so, where the map view's display would take
    # the labels.
    placer.Initial2(GLib.Variant("o", view.MapFrameData(1 - view.ActiveMapFrameIndex).Display.path))
    assert placer.AddLabel(10.0, 10.0, 40.0, 12.0, "North") is True
    placer.IsAddable = False
    expect_error(placer.DrawLabels, "shows no picture")


def objects_belong_to_their_client(client, address):
    """An object a client made is its own: another client can neither look
    into it, read it nor write it."""
    from gi.repository import GLib
    from kestrava_client import Kestrava
    placer = client.app.CreateObject("Kestrava3.KvDLabelPlacer")
    placer.IsAddable = True
    other = Kestrava(address)
    try:
        for call in (lambda: other.call(placer.path, "org.freedesktop.DBus.Introspectable", "Introspect", None),
                     lambda: other.call(placer.path, "org.freedesktop.DBus.Properties", "Get",
                                        GLib.Variant("(ss)", ("org.kestrava.Kestrava3.LabelPlacer", "LabelCount"))),
                     lambda: other.call(placer.path, "org.freedesktop.DBus.Properties", "Set",
                                        GLib.Variant("(ssv)", ("org.kestrava.Kestrava3.LabelPlacer", "IsAddable",
                                                               GLib.Variant("b", False)))),
                     lambda: other.call(placer.path, "org.kestrava.Kestrava3.LabelPlacer", "ClearLabels", None)):
            expect_error(call, "was not handed to this client")
        assert placer.IsAddable is True
    finally:
        other.close()


def documents_take_their_objects(client, sample):
    """Opening or making a document tells clients the active map and its
    layers are new; objects of the document before answer that they are
    gone, not for the next document."""
    from gi.repository import GLib
    view = client.map_view
    events = []
    for member in ("MapFrameActiveChanged", "LayersChanged"):
        client.on_signal("/MapView", member, lambda m, a: events.append(m))
    first = view.MapFrame(0)
    frame = view.MapFrameData(0)
    # What the document's objects hand out goes with them; the view's own stays.
    shown = view.MapFrameData(-99).Display
    view_display = view.Display
    name = first.Name
    client.app.OpenDocument(sample)
    assert wait_for(lambda: "MapFrameActiveChanged" in events and "LayersChanged" in events, 5, client), events
    for gone in (lambda: first.Name, lambda: frame.ReferenceScale, lambda: shown.ScaleRatio):
        expect_error(gone, "ObjectGone")
    assert view_display.ScaleRatio > 0
    again = view.MapFrame(0)
    assert again.path != first.path and again.Name == name, (again.path, first.path)
    expect_error(client.document.AddLayer, "is gone", first.path, None)
    events.clear()
    client.app.NewDocument()
    assert wait_for(lambda: "MapFrameActiveChanged" in events and "LayersChanged" in events, 5, client), events
    expect_error(lambda: again.LayerCount, "ObjectGone")
    assert view.MapFrame(0).LayerCount == 0
    client.app.OpenDocument(sample)


def objects_outlive_other_clients(client, view, address):
    """Objects published for a client go when it leaves the bus; what another
    client was handed (also the same map) still answers."""
    from gi.repository import GLib
    from kestrava_client import Kestrava
    other = Kestrava(address)
    # The other client is served by the program already running.
    assert other.unique_owner_pid() == client.unique_owner_pid()
    theirs = other.app.NewEnvelope(1.0, 2.0, 3.0, 4.0)
    shared_theirs = other.map_view.MapFrame(0)
    mine = client.app.NewEnvelope(5.0, 6.0, 7.0, 8.0)
    shared_mine = client.map_view.MapFrame(0)
    assert shared_mine.path == shared_theirs.path, (shared_mine.path, shared_theirs.path)
    assert theirs.XMin == 1.0
    # Handing in another client's object is refused.
    try:
        client.document.AddLayer(theirs.path, None)
        raise AssertionError("another client's object was taken")
    except GLib.Error as e:
        assert "was not handed to this client" in e.message, e.message
    other.close()

    def theirs_gone():
        try:
            client.call(theirs.path, "org.freedesktop.DBus.Properties", "Get",
                        GLib.Variant("(ss)", ("org.kestrava.Kestrava3.Envelope", "XMin")))
            return False
        except GLib.Error:
            return True

    assert wait_for(theirs_gone, 10, client), "the objects of a client that left are still published"
    assert mine.XMin == 5.0
    assert shared_mine.Name, "the map both clients held went with the one that left"


def fixed_scale_is_a_scale(view):
    """A frame's fixed scale is none (0), the fixed extent (-1) or a scale
    above 0; anything else is refused and the frame keeps its value."""
    frame = view.MapFrameData(-99)
    for taken in (25000.0, -1.0, 0.0):
        frame.FixedScale = taken
        assert frame.FixedScale == taken, (taken, frame.FixedScale)
    for refused in (float("nan"), -5.0, float("inf")):
        expect_error(lambda: setattr(frame, "FixedScale", refused), "is none of these")
        assert frame.FixedScale == 0.0, frame.FixedScale


def calls_wait_for_the_running_one(client, address, work):
    """A call that reads a large file on another thread lets the bus deliver
    other calls meanwhile: those that would change something are refused
    until it has ended (they would run in the middle of it), reads answer."""
    from gi.repository import Gio, GLib
    from kestrava_client import Kestrava
    large = os.path.join(work, "many points.geojson")
    with open(large, "w") as f:
        f.write('{"type":"FeatureCollection","features":[')
        f.write(",".join('{"type":"Feature","properties":{"id":%d,"name":"point %d"},'
                         '"geometry":{"type":"Point","coordinates":[%.6f,%.6f]}}' % (i, i, (i % 360) - 180.0, (i % 170) - 85.0)
                         for i in range(50000)))
        f.write("]}")
    assert os.path.getsize(large) > 4 * 1024 * 1024
    other = Kestrava(address)
    try:
        done = []
        client.connection.call(client.name, "/Application", "org.kestrava.Kestrava3.Application", "NewLayerFromFile",
                               GLib.Variant("(s)", (large,)), None, Gio.DBusCallFlags.NONE, client.timeout_ms, None,
                               lambda c, result: done.append(c.call_finish(result)))
        refused, answered = [], []
        context = GLib.MainContext.default()
        while not done:
            try:
                other.app.NewEnvelope(0.0, 0.0, 1.0, 1.0)
            except GLib.Error as e:
                assert "still carrying out another call" in e.message, e.message
                refused.append(e.message)
                answered.append(other.map_view.MapFrameCount)
            context.iteration(False)
        assert done[0].unpack()[0].startswith("/Layers/"), done
        assert refused, "no call came while the large file was read"
        assert all(count >= 1 for count in answered), answered
        assert other.app.NewEnvelope(0.0, 0.0, 1.0, 1.0).XMax == 1.0
    finally:
        other.close()
        os.remove(large)


def opening_tells_of_what_was_repaired(client, work, current):
    """A document opens although part of it had to be repaired, and the
    error box that tells the user so reaches the client as an error: the
    call did not go as asked. A stored fixed scale of -5 is such a part:
    the map zooms freely instead."""
    view = client.map_view
    with open(current, encoding="utf-8") as f:
        text = f.read()
    assert "<FixedScale>0</FixedScale>" in text
    repaired = os.path.join(work, "odd scale.kvd")
    with open(repaired, "w", encoding="utf-8") as f:
        f.write(text.replace("<FixedScale>0</FixedScale>", "<FixedScale>-5</FixedScale>"))
    expect_error(client.app.OpenDocument, "fixed scale -5, which is no scale", repaired)
    assert client.document.DocumentPathName == repaired, client.document.DocumentPathName
    assert all(view.MapFrameData(i).FixedScale == 0.0 for i in range(view.MapFrameCount))
    client.app.OpenDocument(current)


def unchanged_table_sessions_end(client, work, current):
    """A raster's attribute table takes part in the map's edit session.
    Ending a session in which the table was not changed asks nothing (Yes
    and No would do the same), so over the bus Stop Editing, and the opening
    of another document, go through instead of failing on a question."""
    from gi.repository import GLib
    raster = os.path.join(work, "classes.asc")
    with open(raster, "w") as f:
        f.write("ncols 4\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 1\n")
        f.write("1 2 3 1\n2 3 1 2\n3 1 2 3\n1 2 3 1\n")
    with open(os.path.join(work, "classes.prj"), "w") as f:
        f.write('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
                'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')
    rows = "".join("<Row index=\"%d\"><F>%d</F><F>%s</F></Row>" % (i, i + 1, n)
                   for i, n in enumerate(("Water", "Grass", "Rock")))
    with open(raster + ".aux.xml", "w") as f:
        f.write("<PAMDataset><PAMRasterBand band=\"1\"><GDALRasterAttributeTable>"
                "<FieldDefn index=\"0\"><Name>Value</Name><Type>0</Type><Usage>5</Usage></FieldDefn>"
                "<FieldDefn index=\"1\"><Name>Class</Name><Type>2</Type><Usage>2</Usage></FieldDefn>"
                + rows + "</GDALRasterAttributeTable></PAMRasterBand></PAMDataset>")
    doc = client.document
    client.app.NewDocument()
    doc.AddLayer(client.app.NewLayerFromFile(raster), None)
    command = client.app.CreateObject("Kestrava3.KvSysCommand")
    start, stop = 32956, 32958  # Start Editing, Stop Editing
    command.ResourceID = start
    assert command.Enabled is True, "the raster's table cannot be edited"
    command.Click()
    command.ResourceID = stop
    assert command.Enabled is True, "no session started"
    command.Click()
    assert command.Enabled is False, "the session goes on"
    # A session left open ends as another document opens.
    command.ResourceID = start
    command.Click()
    doc.SetModified(GLib.Variant("b", False))
    client.app.OpenDocument(current)
    assert doc.DocumentPathName == current, doc.DocumentPathName
    command.ResourceID = stop
    assert command.Enabled is False


def windowless_prompts_go_to_the_client(client, work, current):
    """A program started for clients shows no message box nobody could
    answer: the call answers an error with the message's text, at once, and
    the open document stays as it was."""
    from gi.repository import GLib
    doc = client.document
    broken = os.path.join(work, "broken.kvd")
    with open(broken, "wb") as f:
        f.write(b"this is no document" * 100)

    def error_of(call):
        started = time.time()
        try:
            call()
        except GLib.Error as e:
            assert time.time() - started < 15, "the call waited for an answer"
            return e.message
        raise AssertionError("the call succeeded")

    told = error_of(lambda: client.app.OpenDocument(broken))
    assert "cannot be opened" in told and "broken.kvd" in told, told
    assert doc.DocumentPathName == current, doc.DocumentPathName
    # Closing a changed document would ask to save it: the question is
    # answered Cancel, the client hears it, nothing is saved or lost.
    doc.SetModified(GLib.Variant("b", True))
    stamp = os.path.getmtime(current)
    told = error_of(lambda: client.app.OpenDocument(current))
    assert "Save changes to" in told, told
    assert os.path.getmtime(current) == stamp
    assert doc.DocumentPathName == current, doc.DocumentPathName
    doc.SetModified(GLib.Variant("b", False))


def name_owned(client):
    from gi.repository import Gio, GLib
    reply = client.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", GLib.Variant("(s)", ("org.kestrava.Kestrava3",)), None,
                                        Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def own_name_owned(client):
    from gi.repository import Gio, GLib
    reply = client.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", GLib.Variant("(s)", (client.name,)), None,
                                        Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def wait_for(condition, seconds, client=None):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        if client:
            client.pump(0.2)
        else:
            time.sleep(0.2)
    return condition()


def exit_cancel_round_trip(program, env, address):
    """A program started by the user asks the clients' BeforeExit callbacks in
    the order they registered, each seeing what the one before left; the last
    one's answer decides."""
    from gi.repository import Gio, GLib
    from kestrava_client import Kestrava
    run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=address)
    proc = subprocess.Popen([program], env=run_env)
    try:
        client = Kestrava(address)
        assert wait_for(lambda: name_owned(client), 60), "the program did not take its bus name"
        assert client.unique_owner_pid() == proc.pid
        # A second program answers only its own name; the first keeps the well-known one.
        second = subprocess.Popen([program], env=run_env)
        try:
            own = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % second.pid)
            assert wait_for(lambda: own_name_owned(own), 60), "the second program did not take its own name"
            assert own.map_view.MapFrameCount >= 1
            assert client.unique_owner_pid() == proc.pid
            own.close()
        finally:
            second.kill()
            second.wait()
        calls = []
        answers = {"/cb1": True, "/cb2": None}
        node = Gio.DBusNodeInfo.new_for_xml(
            '<node><interface name="org.kestrava.Kestrava3.ApplicationEvents"><method name="BeforeExit">'
            '<arg name="cancel" type="b" direction="in"/><arg name="cancel" type="b" direction="out"/>'
            '</method></interface></node>')

        def on_call(connection, sender, path, interface, method, params, invocation):
            given = params.unpack()[0]
            calls.append((path, given))
            answer = answers[path]
            invocation.return_value(GLib.Variant("(b)", (given if answer is None else answer,)))

        for path in ("/cb1", "/cb2"):
            client.connection.register_object(path, node.interfaces[0], on_call, None, None)
            client.app.AdviseBeforeExit(path)
        # The first cancels, the second leaves it: the program stays.
        client.app.Exit()
        client.pump(3.0)
        assert calls == [("/cb1", False), ("/cb2", True)], calls
        assert proc.poll() is None, "the program closed although its client cancelled"
        # The first cancels, the second clears it again: the program closes.
        calls.clear()
        answers["/cb2"] = False
        client.app.Exit()
        assert wait_for(lambda: proc.poll() is not None, 30, client), "the program did not close"
        assert calls == [("/cb1", False), ("/cb2", True)], calls
        client.close()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def expect_error(call, words, *args):
    from gi.repository import GLib
    try:
        call(*args)
    except GLib.Error as e:
        assert words in e.message, e.message
        return
    raise AssertionError("the call was accepted; expected an error saying: " + words)


def shown_program_round_trip(program, env, address, sample, work):
    """A program with its window drives the map view, the frame list, the
    document's saving, the status bar, legend, layout, default styles, a label
    placer and a system command for a client."""
    from gi.repository import GLib
    from kestrava_client import Kestrava
    run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=address)
    folder = os.path.join(work, "shown")
    os.makedirs(folder)
    document = os.path.join(folder, "shown.kvd")
    shutil.copyfile(sample, document)
    proc = subprocess.Popen([program], env=run_env)
    try:
        client = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % proc.pid)
        assert wait_for(lambda: own_name_owned(client), 60), "the program did not take its bus name"
        client.app.OpenDocument(document)
        app, view, doc = client.app, client.map_view, client.document
        assert app.Name == "Kestrava10", app.Name

        # A changed document: the question whether to save it comes back to
        # the client at once as the call's error, and nothing changes.
        doc.SetModified(GLib.Variant("b", True))
        layers = view.MapFrame(0).LayerCount
        stamp = os.stat(document).st_mtime_ns
        for call in (lambda: app.OpenDocument(sample), app.NewDocument):
            started = time.time()
            expect_error(call, "Save changes to")
            assert time.time() - started < 2, "the call waited for the question's answer"
        assert doc.DocumentPathName == document and view.MapFrame(0).LayerCount == layers
        assert os.stat(document).st_mtime_ns == stamp, "the document was saved without being asked"
        doc.SetModified(GLib.Variant("b", False))
        assert app.Application._path == "/Application" and app.Parent._path == "/Application"
        assert app.StatusBar._path == "/StatusBar" and app.Legend._path == "/Legend"
        assert app.Layout._path == "/Layout" and app.DefaultGraphicsStyle._path == "/DefaultGraphicsStyle"

        # The scale: 0 and below are ignored, a positive one is taken.
        scale = view.MapScale
        assert scale > 0, scale
        for ignored in (0.0, -2.5):
            view.MapScale = ignored
            assert view.MapScale == scale, (ignored, view.MapScale)
        view.MapScale = scale / 4
        assert abs(view.MapScale - scale / 4) <= 1e-9 * scale, view.MapScale

        # Refresh with bits 4 to 7 refreshes the attribute views, not the map.
        draws = []
        client.on_signal("/MapView", "DrawFinished", lambda m, a: draws.append(m))
        client.pump(3.0)
        draws.clear()
        view.Refresh(0x10)
        client.pump(2.0)
        assert draws == [], draws
        view.Refresh(0)
        assert wait_for(lambda: draws, 20, client), "Refresh(0) did not redraw the map"

        # The frame list: -99 is the active frame, the count is past the end;
        # the last frame is kept.
        count = view.MapFrameCount
        assert count >= 2, count
        assert view.MapFrameData(-99)._path == view.MapFrameData(view.ActiveMapFrameIndex)._path
        assert view.MapFrameData(count) is None
        maps = [view.MapFrame(i) for i in range(count)]
        assert view.ActiveMapFrame._path == maps[view.ActiveMapFrameIndex]._path
        for m in maps[1:]:
            assert view.RemoveMapFrame(m) is True
        assert view.MapFrameCount == 1
        assert view.RemoveMapFrame(maps[0]) is False
        assert view.MapFrameCount == 1
        assert view.AddMapFrame(maps[1]) is True
        assert view.MapFrameCount == 2
        view.ActiveMapFrame = maps[1]
        assert view.ActiveMapFrameIndex == 1
        # A count beyond the objects sent is refused.
        expect_error(view.KvSysMessageProc, "were announced", 33417, GLib.Variant("as", ["no layer"]), 3,
                     GLib.Variant("i", 0))

        # SaveDocument saves a modified document to its path; a save that
        # fails is an error and the document stays modified.
        doc.SetModified(GLib.Variant("b", True))
        moved = folder + "-moved"
        os.rename(folder, moved)
        expect_error(app.SaveDocument, "could not be saved")
        os.rename(moved, folder)
        stamp = os.stat(document).st_mtime_ns
        time.sleep(0.05)
        app.SaveDocument()
        assert os.stat(document).st_mtime_ns != stamp, "the document kept after a failed save was not saved"
        stamp = os.stat(document).st_mtime_ns
        app.SaveDocument()
        assert os.stat(document).st_mtime_ns == stamp, "an unmodified document was written again"

        # A document file exported without being opened: in grey when asked,
        # and the map of the frame that the client names by its map id.
        from PIL import Image

        def in_grey(path):
            with Image.open(path) as picture:
                pixels = picture.convert("RGB").getdata()
                return all(r == g == b for r, g, b in pixels)
        frame_maps = []
        for i in range(2):
            out = os.path.join(work, "file-map-%d.png" % i)
            app.ExportMap(document, out, 48, GLib.Variant("b", False), GLib.Variant("b", False),
                          view.MapFrameData(i).MapID)
            with open(out, "rb") as f:
                frame_maps.append(f.read())
        assert not in_grey(os.path.join(work, "file-map-0.png")), "the first frame's map came out without colour"
        grey = os.path.join(work, "file-map-grey.png")
        app.ExportMap(document, grey, 48, GLib.Variant("b", True), GLib.Variant("b", False), view.MapFrameData(0).MapID)
        assert in_grey(grey), "a grey export came out in colour"
        assert frame_maps[0] != frame_maps[1], "both map ids exported the same map"

        # A stored map printed from the document file through a page of its own.
        map_pdf = os.path.join(work, "file-map.pdf")
        app.PrintPaper(document, map_pdf, GLib.Variant("b", False), view.MapFrameData(1).MapID)
        with open(map_pdf, "rb") as f:
            printed = f.read()
        assert printed.startswith(b"%PDF-") and len(re.findall(rb"/MediaBox", printed)) == 1, "no sheet of the map"
        if shutil.which("pdftoppm"):
            subprocess.run(["pdftoppm", "-r", "20", "-png", "-singlefile", map_pdf, map_pdf[:-4]], check=True)
            with Image.open(map_pdf[:-4] + ".png") as sheet:
                assert sheet.convert("L").getextrema()[0] < 200, "the sheet came out blank"
        expect_error(app.PrintPaper, "does not exist", os.path.join(work, "no such.kvd"), map_pdf,
                     GLib.Variant("b", False), 0)

        # The status bar's progress, driven by the client.
        bar = client.status_bar
        bar.EnablePaneProgressBar(0, 10, GLib.Variant("b", True), 0x0000FF, 0x00FF00, 0)
        for step in (1, 4, 10):
            bar.SetPaneProgress(0, step, GLib.Variant("b", False))
            assert bar.GetPaneProgress(0) == step
        assert bar.GetPaneProgress(1) == 0
        expect_error(bar.SetPaneProgress, "no pane", 99, 1, GLib.Variant("b", True))
        bar.Setmessage(1, "from a client")
        assert bar.message(1) == "from a client"

        # Legend patch shapes only as far as the client made room.
        legend = client.legend
        points, found = legend.GetFillLegendPath(0, 0)
        assert (list(points), found) == ([], 5), (points, found)
        points, copied = legend.GetLineLegendPath(1, 0)
        assert (list(points), copied) == ([0, 9], 1), (points, copied)
        expect_error(legend.GetFillLegendPath, "no room", -1, 0)
        legend.Caption = "ignored"
        assert legend.Caption == ""
        # The contents pane's control lists the active map; the table
        # contents' control walks the stand-alone tables (none listed here).
        assert legend.Control.Map.Name == view.ActiveMapFrame.Name
        legend.Control.Refresh()
        tables = legend.TableSourceControl
        assert tables is not None
        assert tables.NextTableSourceItem(None) is None
        expect_error(tables.AddTableSource, "no stand-alone table", view.ActiveMapFrame)

        # Default symbols are handed out as copies.
        style = client.default_graphics_style
        first = style.MarkerSymbol
        colour = first.Color
        first.Color = colour ^ 0xFFFFFF
        assert first.Color == colour ^ 0xFFFFFF
        second = style.MarkerSymbol
        assert second._path != first._path
        assert second.Color == colour, (second.Color, colour)
        assert style.LineSymbol.Kind == "Line" and style.FillSymbol.Kind == "Fill"

        # A label placer: labels added while addable, drawn after, moved.
        placer = app.CreateObject("Kestrava3.KvDLabelPlacer")
        placer.Initial2(GLib.Variant("i", 0))
        assert placer.AddLabel(10.0, 10.0, 40.0, 12.0, "North") is True
        assert placer.AddLabel(60.0, 30.0, 40.0, 12.0, "South") is True
        assert placer.DrawLabels() == 0
        placer.IsAddable = False
        assert placer.AddLabel(0.0, 0.0, 5.0, 5.0, "late") is False
        assert placer.DrawLabels() == 2
        assert list(placer.RegionBounds) == [10, 10, 90, 32], placer.RegionBounds
        placer.TransferLabels(5, -3, 0.0)
        assert list(placer.RegionBounds) == [15, 7, 90, 32], placer.RegionBounds
        placer.ClearLabels()
        assert placer.LabelCount == 0

        # A system command: its caption from the layer menus, run by id; an id
        # the program does not offer is refused.
        command = app.CreateObject("Kestrava3.KvSysCommand")
        for rid, caption in ((34023, "Create..."), (34025, "Default string"), (34312, "Export Layer File...")):
            command.ResourceID = rid
            assert command.Caption == caption, (rid, command.Caption)
        command.ResourceID = 32785  # Layout View
        assert command.Caption == "Default string"
        command.Click()
        assert client.layout.Active is True and view.Active is False
        command.ResourceID = 4242
        expect_error(command.Click, "no command of the program")
        # Its image is the program's own, named by the command: nothing is
        # made per call.
        command.ResourceID = 32793  # Full Extent, on a toolbar
        assert [command.Bitmap for _ in range(3)] == [32793] * 3
        command.ResourceID = 34023
        assert command.Bitmap == 0
        # A grey command does what a click on its grey item does: nothing,
        # and the client hears so. Edit Vertices is grey while no graphic
        # of the page is selected.
        command.ResourceID = 33647
        assert command.Enabled is False
        tool = view.CurrentTool
        expect_error(command.Click, "is not available now")
        assert (view.CurrentTool and view.CurrentTool.path) == (tool and tool.path), "the grey command became the tool"

        # The page printed into a PDF file and exported as a picture.
        pdf = os.path.join(work, "page.pdf")
        png = os.path.join(work, "page.png")
        client.layout.PrintPaper(pdf)
        with open(pdf, "rb") as f:
            assert f.read(5) == b"%PDF-", "no PDF was printed"
        client.layout.ExportMap(png, 72, GLib.Variant("b", False))
        with open(png, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n", "no PNG was exported"
        # A print job held open by the client: a sheet for every page asked,
        # on the map view and on the page.
        for layout, sheets in ((False, 2), (True, 1)):
            job = os.path.join(work, "job-%d.pdf" % layout)
            view.StartPrint(job, GLib.Variant("b", layout))
            for _ in range(sheets):
                view.PrintPage()
            view.EndPrint()
            with open(job, "rb") as f:
                found = len(re.findall(rb"/MediaBox", f.read()))
            assert found == sheets, (layout, found)
        expect_error(view.StartPrint, "does not exist", "/proc/no-such-place/job.pdf", GLib.Variant("b", False))
        # Graphics of the client on the map's tracking layer.
        tracking = view.TrackingLayer
        assert tracking.ElementCount == 0
        tracking.AddRectangle(0.0, 0.0, 1.0, 1.0, 0xFF)
        assert view.TrackingLayer.ElementCount == 1
        tracking.DeleteAllElements()
        assert tracking.ElementCount == 0
        view.MouseIcon = 2
        assert view.MouseIcon == 2
        # The page as a template, written and read again; a file that is no
        # template is refused with words.
        template = os.path.join(work, "page.kvt")
        assert client.layout.SaveTemplate(template) is True
        assert os.path.getsize(template) > 0
        assert client.layout.LoadTemplate(template) is True
        expect_error(client.layout.LoadTemplate, "layout template", pdf)
        view.Active = True
        assert client.layout.Active is False
        # The map contents pane's commands are grey as its menus show them:
        # with no layer in the map there is none to remove or show.
        doc.SetModified(GLib.Variant("b", False))
        app.NewDocument()
        for rid in (34000, 34001):
            command.ResourceID = rid
            assert command.Enabled is False, rid
            expect_error(command.Click, "is not available now")
        client.close()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def start_screen():
    """A screen of its own (Xvfb): the process and its display name."""
    xvfb = shutil.which("Xvfb")
    # scripts/setup.sh installs it: a run without it would pass untried.
    assert xvfb, "Xvfb is not installed (scripts/setup.sh installs it): the run on a screen cannot be tried"
    read_fd, write_fd = os.pipe()
    screen = subprocess.Popen([xvfb, "-displayfd", str(write_fd), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    if not display:
        screen.kill()
        screen.wait()
        raise AssertionError("Xvfb did not start")
    return screen, ":" + display


def windowless_on_a_screen(program, env, address, work, sample, samples):
    """Started for clients on a real screen, where a message box would wait
    for a click nobody makes, the program still answers at once; so does
    the program with its window there, and while the user answers its
    question, calls that would change the document are refused."""
    from gi.repository import GLib
    from kestrava_client import Kestrava
    screen, display = start_screen()
    proc = None
    try:
        run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=address, QT_QPA_PLATFORM="xcb", DISPLAY=display)
        proc = subprocess.Popen([program, "-Automation"], env=run_env)
        client = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % proc.pid, timeout_ms=20000)
        assert wait_for(lambda: own_name_owned(client), 60), "the program did not take its bus name"
        broken = os.path.join(work, "broken on screen.kvd")
        with open(broken, "wb") as f:
            f.write(b"no document here" * 50)
        started = time.time()
        try:
            client.app.OpenDocument(broken)
            raise AssertionError("a broken document was opened")
        except GLib.Error as e:
            assert "cannot be opened" in e.message, e.message
        assert time.time() - started < 15, "the call waited for an answer"
        client.close()
        proc.kill()
        proc.wait()

        proc = subprocess.Popen([program], env=run_env)
        client = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % proc.pid, timeout_ms=20000)
        assert wait_for(lambda: own_name_owned(client), 60), "the program did not take its bus name"
        client.app.OpenDocument(sample)
        doc, view = client.document, client.map_view
        doc.SetModified(GLib.Variant("b", True))
        for call in (lambda: client.app.OpenDocument(sample), client.app.NewDocument):
            started = time.time()
            expect_error(call, "Save changes to")
            assert time.time() - started < 2, "the call waited for the question's answer"
        assert doc.DocumentPathName == sample, doc.DocumentPathName
        # The user closes the program and is asked whether to save: while the
        # box is up another client's layer is not added.
        other = Kestrava(address, name=client.name, timeout_ms=20000)
        layer = other.app.NewLayerFromFile(os.path.join(samples, "rivers.geojson"))
        active = other.map_view.MapFrame(other.map_view.ActiveMapFrameIndex)
        before = active.LayerCount
        client.app.Exit()

        def question_up():
            try:
                view.Refresh(0)
                return False
            except GLib.Error as e:
                return "waits for the user's answer" in e.message

        assert wait_for(question_up, 20, client), "no question came up on closing a changed document"
        expect_error(lambda: other.document.AddLayer(layer, None), "waits for the user's answer")
        assert active.LayerCount == before, (before, active.LayerCount)
        other.close()
        client.close()
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        screen.terminate()
        screen.wait(10)


def idle_program_ends(program, env, address):
    """A program started for clients that none calls ends after the idle time."""
    run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=address, KESTRAVA_AUTOMATION_IDLE_MS="1500")
    proc = subprocess.Popen([program, "-Automation"], env=run_env)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise AssertionError("a program started for clients ran on without any")


if __name__ == "__main__":
    main()
