#!/usr/bin/python3
"""Runs the README's example client script as a user would: on a private
session bus, with the program started by the bus for it, then with the
program's window showing the map and showing the page. The script exports
the page as a PNG picture and prints it into a PDF file; both must show the
sample's map in its colours, not a blank sheet.

The script runs as the README writes it; only its home folder
("/home/me") is the test's own folder.

Usage: readme_example_test.py <Kestrava> <kvmakesample> <README.md>  (exit 77: skipped)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from bus_client_test import (end_started, own_name_owned, sample_data, start_bus, test_environment,  # noqa: E402
                             tools_or_skip, wait_for)


def example_script(readme):
    """The indented block after the README's words "A script that"."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("A script that"))
    block = []
    for line in lines[start + 1:]:
        if line.startswith("    "):
            block.append(line[4:])
        elif line.strip() or block:
            if block:
                break
    assert block and "ExportMap" in "\n".join(block), "the README's example script was not found"
    return "\n".join(block) + "\n"


def countries_colour(document):
    """The fill colour of the sample's Countries layer as (r, g, b), read from
    the document (colours are stored as 0x00BBGGRR)."""
    with open(document, encoding="utf-8") as f:
        text = f.read()
    layer = text[text.index('name="Countries"'):]
    symbol = re.search(r'<Symbol [^>]*?color="(\d+)"', layer)
    value = int(symbol.group(1))
    return value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF


def share_of_colour(picture, colour, tolerance=24):
    """How much of a picture is near colour (0 to 1)."""
    from PIL import Image
    with Image.open(picture) as image:
        pixels = list(image.convert("RGB").getdata())
    near = sum(1 for p in pixels if all(abs(a - b) <= tolerance for a, b in zip(p, colour)))
    return near / len(pixels)


def world_document(sample, home):
    """The example's world.kvd: the sample document with its map view over
    central Africa, so that the example's 1:5,000,000 shows land."""
    with open(sample, encoding="utf-8") as f:
        text = f.read()
    text, found = re.subn(r'centreX="[^"]*" centreY="[^"]*"', 'centreX="20" centreY="5"', text, count=1)
    assert found == 1, "the sample document keeps no map view centre"
    world = os.path.join(home, "world.kvd")
    with open(world, "w", encoding="utf-8") as f:
        f.write(text)
    return world


def run_example(script, env, address, home, colour, label):
    """Runs the script and looks at the page it exported and printed: a
    blank sheet has none of the countries' colour; the map at the example's
    scale is mostly land, the world on a page kept from before (a scale set
    while the page is shown leaves the page's frame as it was) about 5 %."""
    for name in ("page.png", "page.pdf"):
        if os.path.exists(os.path.join(home, name)):
            os.remove(os.path.join(home, name))
    run_env = dict(env, DBUS_SESSION_BUS_ADDRESS=address, PYTHONPATH=HERE)
    done = subprocess.run([sys.executable, "-c", script], env=run_env, timeout=120, capture_output=True, text=True)
    assert done.returncode == 0, "%s: the example script failed:\n%s%s" % (label, done.stdout, done.stderr)
    png = os.path.join(home, "page.png")
    share = share_of_colour(png, colour)
    assert share > 0.01, "%s: the exported page shows %.3f of the countries' colour %s" % (label, share, colour)
    pdf = os.path.join(home, "page.pdf")
    with open(pdf, "rb") as f:
        assert f.read(5) == b"%PDF-", "%s: no PDF was printed" % label
    subprocess.run(["pdftoppm", "-r", "30", "-png", "-singlefile", pdf, pdf[:-4] + "-sheet"], check=True, timeout=60)
    share = share_of_colour(pdf[:-4] + "-sheet.png", colour)
    assert share > 0.01, "%s: the printed page shows %.3f of the countries' colour %s" % (label, share, colour)
    print("%s: the page shows the map" % label)


def main():
    program, makesample, readme = (os.path.abspath(a) for a in sys.argv[1:4])
    tools_or_skip()
    if not shutil.which("pdftoppm"):
        print("SKIPPED: pdftoppm is not installed, so the printed page cannot be looked at")
        sys.exit(77)
    from kestrava_client import Kestrava
    data, samples = sample_data()
    work = tempfile.mkdtemp(prefix="kv-readme-")
    env = test_environment(work, data)
    home = os.path.join(work, "me")
    os.makedirs(os.path.join(home, "data"))
    daemon = None
    try:
        # Beside world.kvd: the sample names its data relative to its folder.
        sample = os.path.join(home, "sample.kvd")
        subprocess.run([makesample, sample], check=True, env=env, stdout=subprocess.DEVNULL, timeout=120)
        world = world_document(sample, home)
        shutil.copyfile(os.path.join(samples, "rivers.geojson"), os.path.join(home, "data", "rivers.geojson"))
        colour = countries_colour(sample)
        script = example_script(readme).replace("/home/me/", home + "/")
        subprocess.run([program, "-RegServer"], check=True, env=env, timeout=60)
        daemon, address = start_bus(env)

        # The bus starts the program for the script; it ends when the script has gone.
        run_example(script, env, address, home, colour, "started by the bus")

        # The program with its window, showing the map, then the page.
        for page in (False, True):
            proc = subprocess.Popen([program], env=dict(env, DBUS_SESSION_BUS_ADDRESS=address))
            try:
                own = Kestrava(address, name="org.kestrava.Kestrava3.instance%d" % proc.pid)
                assert wait_for(lambda: own_name_owned(own), 60), "the program did not take its bus name"
                assert own.unique_owner_pid() == proc.pid
                if page:
                    # The user has the document open on its page and saved it so.
                    own.app.OpenDocument(world)
                    own.map_view.Active = False
                    assert own.layout.Active is True
                    own.app.SaveDocument()
                run_example(script, env, address, home, colour, "window on the page" if page else "window on the map")
                own.close()
            finally:
                proc.kill()
                proc.wait()
        print("PASSED")
    finally:
        end_started(daemon, env)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
