#!/usr/bin/python3
"""A script hears over the bus what the program tells its user during a call,
in the call's answer and never as a window left up after it: a file
geodatabase whose table is cut short is not handed out as if whole, a
document holding it opens and says so, and Start Editing names the layer it
leaves read-only with the reason. The same in a program the user started
(with its window) and in one started for clients.

Usage: bus_told_test.py <Kestrava> <kvmakesample>  (exit 77: skipped)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from bus_client_test import (end_started, expect_error, own_name_owned, sample_data, start_bus,  # noqa: E402
                             start_screen, test_environment, tools_or_skip, wait_for)

START_EDITING, STOP_EDITING = 32956, 32958
ROWS = 100


def make_data(folder):
    """counties2 in a file geodatabase and a shapefile beside it, 100 points each."""
    os.makedirs(folder)
    points = os.path.join(folder, "points.geojson")
    with open(points, "w") as f:
        json.dump({"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {"NAME": "county %d" % i},
             "geometry": {"type": "Point", "coordinates": [i * 0.1, i * 0.05]}} for i in range(ROWS)]}, f)
    gdb = os.path.join(folder, "damaged.gdb")
    shp = os.path.join(folder, "sound.shp")
    subprocess.run(["ogr2ogr", "-f", "OpenFileGDB", gdb, points, "-nln", "counties2"], check=True, timeout=60)
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", shp, points, "-nln", "sound"], check=True, timeout=60)
    return gdb, shp


def cut_table(gdb):
    """The rows file of the geodatabase's one table loses the last part of its rows."""
    table = os.path.join(gdb, "a00000009.gdbtable")
    size = os.path.getsize(table)
    os.truncate(table, size - (size - 40) * 44 // 100)


def damage_is_told(client, work):
    from gi.repository import GLib
    app, doc = client.app, client.document
    gdb, shp = make_data(os.path.join(work, "data"))
    app.NewDocument()
    doc.AddLayer(app.NewLayerFromFile(gdb), None)
    doc.AddLayer(app.NewLayerFromFile(shp), None)
    saved = os.path.join(work, "counties.kvd")
    doc.SaveAs(saved)
    app.NewDocument()
    cut_table(gdb)

    # The layer of the damaged table is refused with what the user would be
    # told: which table, how many of its rows can be read.
    damaged = "is damaged: "
    read = " of %d rows can be read; the table is opened read-only." % ROWS
    try:
        app.NewLayerFromFile(gdb)
        raise AssertionError("the layer of a damaged table was handed out as if whole")
    except GLib.Error as e:
        assert damaged in e.message and read in e.message and "counties2" in e.message, e.message
    # No window was left waiting for the user: the next call is served.
    doc.AddLayer(app.NewLayerFromFile(shp), None)
    assert client.map_view.ActiveMapFrame.LayerCount == 1

    # A document holding the table opens, and the call says what was found.
    doc.SetModified(GLib.Variant("b", False))
    expect_error(app.OpenDocument, read, saved)
    assert doc.DocumentPathName == saved, doc.DocumentPathName
    assert client.map_view.ActiveMapFrame.LayerCount == 2

    # Start Editing edits the shapefile; the table that cannot be saved is
    # named with its reason, as the user is told.
    command = app.CreateObject("Kestrava3.KvSysCommand")
    command.ResourceID = START_EDITING
    try:
        command.Click()
        raise AssertionError("Start Editing did not say that counties2 is read-only")
    except GLib.Error as e:
        assert "Read-only layer(s) found: counties2 Cannot save editing changes." in e.message, e.message
        assert "counties2: " in e.message and damaged in e.message and read in e.message, e.message
    assert doc.IsEditing is True
    command.ResourceID = STOP_EDITING
    command.Click()
    assert doc.IsEditing is False
    doc.SetModified(GLib.Variant("b", False))


def main():
    program = os.path.abspath(sys.argv[1])
    tools_or_skip()
    if not shutil.which("ogr2ogr"):
        print("FAILED: ogr2ogr is not installed (scripts/setup.sh installs it): no geodatabase can be made")
        sys.exit(1)
    data, _ = sample_data()
    # On a screen too, where a box left up after a call would wait for a
    # click and refuse the script's next call.
    screen, display = start_screen()
    on_screen = {"QT_QPA_PLATFORM": "xcb", "DISPLAY": display}
    runs = (([program], {}), ([program, "-Automation"], {}), ([program], on_screen))
    try:
        for args, shown in runs:
            told_in_a_run(args, shown, data)
    finally:
        screen.terminate()
        screen.wait(10)
    print("PASSED")


def told_in_a_run(args, shown, data):
    """One program started with args (and a screen when shown names one)
    on a bus of its own, driven through damage_is_told."""
    from kestrava_client import Kestrava
    work = tempfile.mkdtemp(prefix="kv-bus-told-")
    env = test_environment(work, data)
    daemon = None
    try:
        daemon, address = start_bus(env)
        proc = subprocess.Popen(args, env=dict(env, DBUS_SESSION_BUS_ADDRESS=address, **shown))
        client = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % proc.pid, timeout_ms=30000)
        assert wait_for(lambda: own_name_owned(client), 60), "the program did not take its bus name"
        print("started as", " ".join(os.path.basename(a) for a in args), "on a screen" if shown else "")
        damage_is_told(client, work)
        client.close()
    finally:
        # The program too: it carries the test's settings folder.
        end_started(daemon, env)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
