#!/usr/bin/python3
"""A script drives Kestrava over a private session bus and gets what it asked
for: pictures and prints of the page follow the map while the map is shown,
the identify message shows a feature in a program whose Identify tool never
ran, and refusals say in words what was wrong (a scale the map cannot draw,
an argument of the wrong kind, a frame or layer that is not there), repeating
a value the script sent only in part.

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

    # What is not there is refused in words rather than answered with nothing.
    for index in (-1, view.MapFrameCount):
        expect_error(view.MapFrame, "There is no map frame %d" % index, index)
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
