#!/usr/bin/python3
"""Drives Kestrava over a private session bus, as another program would:
registration writes the activation file, a client's first call starts
"Kestrava -Automation", the client opens the sample document, reads the map
names and layer counts, saves to a new path and receives the document's
events; the program ends when the client has left the bus.

Usage: bus_client_test.py <Kestrava> <kvmakesample>  (exit 77: skipped)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(77)


def main():
    program, makesample = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    daemon_exe = shutil.which("dbus-daemon")
    if not daemon_exe:
        skip("dbus-daemon is not installed, so there is no bus to test on")
    try:
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import GLib
        from kestrava_client import Kestrava
    except (ImportError, ValueError) as e:
        skip("the Python GObject bindings are missing: %s" % e)
    samples = os.path.join(os.environ.get("KESTRAVA_DATA", ""), "samples")
    if not os.path.isdir(samples):
        skip("no sample data in %s" % samples)

    work = tempfile.mkdtemp(prefix="kv-automation-")
    env = dict(os.environ)
    env.update({
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "KESTRAVA_HOME": os.path.join(work, "home"),
        "QT_QPA_PLATFORM": "offscreen",
        "KESTRAVA_NO_SPLASH": "1",
        "KESTRAVA_AUTOMATION_IDLE_MS": "30000",
    })
    os.makedirs(env["KESTRAVA_HOME"])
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

        daemon = subprocess.Popen([daemon_exe, "--session", "--nofork", "--print-address=1"], env=env,
                                  stdout=subprocess.PIPE, text=True)
        address = daemon.stdout.readline().strip()
        assert address, "the bus did not start"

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

        saved = os.path.join(work, "saved copy.kvd")
        doc.SaveAs(saved)
        assert os.path.getsize(saved) > 0
        assert doc.DocumentPathName == saved, doc.DocumentPathName
        client.pump(1.0)
        print("events:", events)
        assert "OpenDocument" in events and "SaveDocument" in events, events
        assert events.index("OpenDocument") < events.index("SaveDocument"), events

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

        # Unregistration removes the activation file.
        subprocess.run([program, "-UnregServer"], check=True, env=env, timeout=60)
        assert not os.path.exists(service)
        print("PASSED")
    finally:
        if daemon:
            daemon.terminate()
            daemon.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
