#!/usr/bin/python3
"""A script drives Kestrava over a private session bus and gets what it asked
for: pictures and prints of the page follow the map while the map is shown,
the identify message shows a feature in a program whose Identify tool never
ran, and refusals say in words what was wrong (a scale the map cannot draw,
an argument of the wrong kind, a layer that is not there), repeating a value
the script sent only in part; the map view's members do what they say.

Usage: bus_script_answers_test.py <Kestrava> <kvmakesample>  (exit 77: skipped)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from bus_client_test import (end_started, expect_error, own_name_owned, sample_data, start_bus,  # noqa: E402
                             test_environment, tools_or_skip, wait_for)


def pixels(path):
    from PIL import Image
    with Image.open(path) as picture:
        return picture.convert("RGB").tobytes()


def pdf_pixels(path):
    """The sheet of a PDF drawn at a low resolution."""
    subprocess.run(["pdftoppm", "-r", "20", "-png", "-singlefile", path, path[:-4]], check=True, timeout=60)
    return pixels(path[:-4] + ".png")


def page_follows_the_map(client, work):
    """The page exported or printed while the map is shown draws its map frame
    where the map is now: each scale gives its own picture, the same one the
    page gives after being shown at that scale."""
    from gi.repository import GLib
    view, layout = client.map_view, client.layout
    view.Active = True
    denominators = (5e6, 5e7, 5e5)  # out, then in past the first

    def export(name):
        out = os.path.join(work, name + ".png")
        layout.ExportMap(out, 30, GLib.Variant("b", False))
        return pixels(out)

    hidden = {}
    for d in denominators:
        view.MapScale = 1.0 / d
        hidden[d] = export("map shown 1-%d" % d)
    for i, a in enumerate(denominators):
        for b in denominators[i + 1:]:
            assert hidden[a] != hidden[b], "the page exported at 1:%d is the one exported at 1:%d" % (b, a)
    for d in denominators:
        view.MapScale = 1.0 / d
        layout.Active = True
        shown = export("page shown 1-%d" % d)
        view.Active = True
        assert shown == hidden[d], "at 1:%d the page exported while the map was shown differs from the page shown" % d

    # Printed into a PDF file: the same.
    printed = {}
    for d in denominators[:2]:
        view.MapScale = 1.0 / d
        pdf = os.path.join(work, "map shown 1-%d.pdf" % d)
        layout.PrintPaper(pdf)
        printed[d] = pdf_pixels(pdf)
    assert printed[denominators[0]] != printed[denominators[1]], "both scales printed the same page"
    layout.Active = True
    pdf = os.path.join(work, "page shown.pdf")
    layout.PrintPaper(pdf)
    view.Active = True
    assert pdf_pixels(pdf) == printed[denominators[1]], "the page printed while shown differs"


def identify_without_the_tool(client, samples):
    """In a program whose Identify tool never ran, the identify message of a
    client shows a feature of a layer of the map; a feature id the layer does
    not hold is refused."""
    from gi.repository import GLib
    layer = client.app.NewLayerFromFile(os.path.join(samples, "rivers.geojson"))
    client.document.AddLayer(layer, None)
    view = client.map_view
    view.KvSysMessageProc(33417, GLib.Variant("o", layer.path), 1, GLib.Variant("i", 1))
    expect_error(view.KvSysMessageProc, "has no feature 99999999", 33417, GLib.Variant("o", layer.path), 1,
                 GLib.Variant("i", 99999999))
    return layer


def refusals_say_why(client, work, layer):
    from gi.repository import GLib
    from kestrava_client import PREFIX
    view, layout = client.map_view, client.layout

    # A scale the map cannot draw is refused with the range; the scale stays.
    view.MapScale = 1.0 / 5e6
    scale = view.MapScale
    for far in (1e300, 1e-300, 5.0, float("inf"), float("nan")):
        expect_error(lambda: setattr(view, "MapScale", far), "from 1e-10 (1:10,000,000,000) to 1 (1:1)")
        assert view.MapScale == scale, (far, view.MapScale)
    for edge in (1.0, 1e-10):
        view.MapScale = edge
        assert abs(view.MapScale - edge) <= 1e-9 * edge, (edge, view.MapScale)
    view.MapScale = scale

    # A value of the wrong kind names the argument and what it takes, in the
    # one conversion every member goes through.
    png = os.path.join(work, "kinds.png")
    wrong = (
        (lambda: layout.ExportMap(png, 30, GLib.Variant("s", "yes")), "Argument 3 of ExportMap takes a flag"),
        (lambda: view.PrintPaper(os.path.join(work, "kinds.pdf"), GLib.Variant("s", "no")),
         "Argument 2 of PrintPaper takes a flag"),
        (lambda: client.call("/MapView", "org.freedesktop.DBus.Properties", "Set",
                             GLib.Variant("(ssv)", (PREFIX + "MapView", "MapScale", GLib.Variant("s", "large")))),
         'Argument 1 of MapScale takes a number (double), not the text "large"'),
        (lambda: client.call("/MapView", PREFIX + "MapView", "MapFrame", GLib.Variant("(s)", ("first",))),
         'Argument 1 of MapFrame takes a whole number (int32), not the text "first"'),
        (lambda: client.call("/Document", PREFIX + "Document", "AddLayer", GLib.Variant("(ss)", ("rivers", "/"))),
         'Argument 1 of AddLayer takes an object (its object path), not the text "rivers"'),
        (lambda: view.KvSysMessageProc(33417, GLib.Variant("o", layer.path), 1, GLib.Variant("s", "seven")),
         'Argument 4 of KvSysMessageProc takes a feature id, a whole number (int32), not the text "seven"'),
    )
    for call, words in wrong:
        try:
            call()
            raise AssertionError("accepted: " + words)
        except GLib.Error as e:
            assert words in e.message and "Cannot convert" not in e.message, e.message
            assert "InvalidArgs" in e.message, e.message

    # A frame that is not there is no object, as MapFrameData answers; a
    # layer that is not there is refused in words.
    for index in (-1, view.MapFrameCount):
        assert view.MapFrame(index) is None, index
        assert view.MapFrameData(index) is None, index
    expect_error(client.document.AddLayer, "given no layer", None, None)

    # A refused value of megabytes comes back cut, not whole.
    huge = "/" + "x" * (10 * 1024 * 1024)
    refused = (
        (client.app.OpenDocument, (huge,)),
        (client.document.SaveAs, (huge + "/copy.kvd",)),
        (client.app.NewLayerFromFile, (huge,)),
        (layout.ExportMap, (huge + "/page.png", 30, GLib.Variant("b", False))),
        (lambda p: client.call("/MapView", "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", (PREFIX + "MapView", p))), (huge[1:],)),
        (lambda p: client.call("/Document", PREFIX + "Document", "AddLayer", GLib.Variant("(oo)", (p, "/"))),
         ("/Layers/" + "x" * (10 * 1024 * 1024),)),
    )
    for call, args in refused:
        try:
            call(*args)
            raise AssertionError("a path of 10 MB was taken")
        except GLib.Error as e:
            assert len(e.message) < 2000 and "\u2026" in e.message, (len(e.message), e.message[:300])


def map_view_members(client, work):
    """The map view's own members over the bus, each doing what it says: its
    control's properties kept, the title taking nothing, the map's own
    graphics reached and drawn, pictures of the map at its scale, the full
    extent, activating frames with the events before and after, the current
    tool handed back, and an object of a removed frame staying gone."""
    from gi.repository import GLib
    view = client.map_view

    # Properties: what is written is read back; the title takes nothing.
    properties = (("Title", "A title", ""), ("BackColor", 0x00FF00, 0x00FF00), ("Caption", "Map of rivers", "Map of rivers"),
                  ("Enabled", False, False), ("Enabled", True, True))
    for name, written, read in properties:
        setattr(view, name, written)
        assert getattr(view, name) == read, (name, getattr(view, name), read)
    view.BackColor = 0xFFFFFF

    # The control's map is the active frame's.
    assert view.Map is not None and view.Map.path == view.ActiveMapFrame.path, (view.Map, view.ActiveMapFrame)
    view.ClearSelection()

    # Pictures of the map view follow its scale.
    def export(name):
        out = os.path.join(work, name + ".png")
        view.ExportMap(out, 30, GLib.Variant("b", False))
        return pixels(out)
    view.FullExtent()
    full = view.MapScale
    whole = export("map full")
    view.MapScale = full * 8
    assert export("map closer") != whole, "the map exported at two scales gave one picture"
    view.FullExtent()
    assert abs(view.MapScale - full) <= 1e-9 * full, (view.MapScale, full)
    assert export("map full again") == whole, "the full extent came back as another picture"

    # The map's own graphics: an element added is counted and drawn.
    elements = view.Elements
    assert elements is not None, "the map view handed out no graphics layer"
    count = elements.ElementCount
    shown = view.Display.VisibleExtent
    cx, cy = (shown.XMin + shown.XMax) / 2, (shown.YMin + shown.YMax) / 2
    w, h = (shown.XMax - shown.XMin) / 4, (shown.YMax - shown.YMin) / 4
    elements.AddRectangle(cx - w, cy - h, cx + w, cy + h, 0x0000FF)
    assert view.Elements.ElementCount == count + 1, view.Elements.ElementCount
    drawn = export("map with a graphic")
    assert drawn != whole, "the graphic added to the map's graphics was not drawn"
    assert (255, 0, 0) in {tuple(drawn[i:i + 3]) for i in range(0, len(drawn), 3)}, "no red of the rectangle"

    # Activating a frame tells before and after; a map of no frame changes
    # nothing and tells nothing.
    heard = []
    for member in ("BeforeMapFrameActiveChanged", "MapFrameActiveChanged"):
        client.on_signal("/MapView", member, lambda m, a: heard.append(m))
    maps = [view.MapFrame(i) for i in range(view.MapFrameCount)]
    assert len(maps) >= 2, len(maps)
    other = 1 - view.ActiveMapFrameIndex
    view.ActiveMapFrame = maps[other]
    assert view.ActiveMapFrameIndex == other
    assert wait_for(lambda: len(heard) >= 2, 5, client), heard
    assert heard == ["BeforeMapFrameActiveChanged", "MapFrameActiveChanged"], heard
    # A frame's object outlives its frame only as an error, also once the
    # same map has a new frame (made where the old one was, as like as not).
    gone = view.MapFrameData(1 - other)
    assert view.RemoveMapFrame(maps[1 - other]) is True
    heard.clear()
    view.ActiveMapFrame = maps[1 - other]
    client.pump(1.0)
    assert heard == [] and view.MapFrame(view.ActiveMapFrameIndex).path == maps[other].path, heard
    assert view.AddMapFrame(maps[1 - other]) is True
    expect_error(lambda: gone.FixedScale, "belongs to no map frame")
    expect_error(lambda: setattr(gone, "FixedScale", 5000.0), "belongs to no map frame")
    assert all(view.MapFrameData(i).FixedScale == 0.0 for i in range(view.MapFrameCount))

    # The current tool set by a client: the Pan tool taken, then Zoom In's
    # chosen on the toolbar, then Pan's handed back; and none.
    command = client.app.CreateObject("Kestrava3.KvSysCommand")
    command.ResourceID = 32790  # Pan
    command.Click()
    pan = view.CurrentTool
    assert pan is not None
    command.ResourceID = 32788  # Zoom In
    command.Click()
    assert view.CurrentTool.path != pan.path
    view.CurrentTool = pan
    assert view.CurrentTool.path == pan.path
    view.CurrentTool = None
    assert view.CurrentTool is None


def main():
    program, makesample = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    tools_or_skip()
    if not shutil.which("pdftoppm"):
        print("FAILED: pdftoppm is not installed (scripts/setup.sh installs it): printed pages cannot be compared")
        sys.exit(1)
    from kestrava_client import Kestrava
    data, samples = sample_data()
    work = tempfile.mkdtemp(prefix="kv-script-answers-")
    env = test_environment(work, data)
    daemon = proc = None
    try:
        sample = os.path.join(work, "sample.kvd")
        subprocess.run([makesample, sample], check=True, env=env, stdout=subprocess.DEVNULL, timeout=120)
        daemon, address = start_bus(env)
        # The program as a user starts it, with its window: the map is shown.
        proc = subprocess.Popen([program], env=dict(env, DBUS_SESSION_BUS_ADDRESS=address))
        client = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % proc.pid)
        assert wait_for(lambda: own_name_owned(client), 60), "the program did not take its bus name"
        client.app.OpenDocument(sample)
        layer = identify_without_the_tool(client, samples)
        page_follows_the_map(client, work)
        refusals_say_why(client, work, layer)
        map_view_members(client, work)
        client.close()
        print("PASSED")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        end_started(daemon, env)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
