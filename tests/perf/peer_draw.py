#!/usr/bin/env python3
"""Draws the same layers with Kestrava's engine and with QGIS and prints the
time and memory ratio of each case (Kestrava / QGIS).

Both draw headless, sequentially (one layer after the other on one thread),
into a 1920x1080 picture at 96 dpi, over the same extent with the same
symbols: polygons filled (210,180,140) with a black hairline outline, lines
blue hairlines, points red 4-pixel squares; each case with antialiasing off
and on. The layers: the sample world countries and 171k cities, the rivers,
a generated country with a detailed coastline (about 200,000 rings and 1.4
million vertices), and ten such countries of 800,000 vertices each (8
million vertices in 10 features, the shape of a real coastline layer), each
at its full extent and zoomed to 1/20.

The stop cases draw in the background and cancel the drawing 0 or 40 ms
after its start: their times run from the cancel until the drawing stopped
(the target: within 50 ms).

Installs nothing. It needs a build of Kestrava (kvdrawtime, kvmakefixtures);
the peer side needs QGIS's Python bindings (Debian's python3-qgis) already
installed: when they cannot be imported the script times Kestrava alone and
says the comparison was skipped.

    tests/perf/peer_draw.py [--build BUILD] [--repeat N] [--work DIR] [--only NAME]
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

W, H = 1920, 1080


def fitted(box):
    """The box widened or heightened about its centre to the picture's shape."""
    minx, miny, maxx, maxy = box
    cx, cy = (minx + maxx) / 2, (miny + maxy) / 2
    w, h = maxx - minx, maxy - miny
    if w / h < W / H:
        w = h * W / H
    else:
        h = w * H / W
    return (cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)


def zoomed(box, cx, cy):
    """A box 1/20 of the width of box, centred at (cx, cy)."""
    w = (box[2] - box[0]) / 20
    h = w * H / W
    return (cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)


def cases(samples, coastline, coastlines):
    world = os.path.join(samples, "world.gpkg")
    cities = os.path.join(samples, "cities.gpkg") + "|layername=cities"
    rivers = os.path.join(samples, "rivers.geojson")
    coast = coastline + "|layername=country"
    ten = coastlines + "|layername=country"
    full = fitted((-180, -90, 180, 90))
    # The country's box and its zoomed view (see tests/support/RealisticPolygons.cpp).
    coast_full = fitted((-141, 41, -52, 84))
    coast_zoom = fitted((-98 + 4 - 89 / 40, 71.5 - 43 / 40, -98 + 4 + 89 / 40, 71.5 + 43 / 40))
    return [
        ("world", [world], full),
        ("world 1/20", [world], zoomed(full, 9, 45)),
        ("cities", [cities], full),
        ("cities 1/20", [cities], zoomed(full, 9, 45)),
        ("rivers", [rivers], full),
        ("world+rivers+cities", [world, rivers, cities], full),
        ("coastline", [coast], coast_full),
        ("coastline 1/20", [coast], coast_zoom),
        ("ten coastlines", [ten], coast_full),
        ("ten coastlines 1/20", [ten], coast_zoom),
    ]


def stop_cases(coastline, coastlines):
    """(name, layers, extent, cancel after ms): drawings cancelled early."""
    coast = coastline + "|layername=country"
    ten = coastlines + "|layername=country"
    coast_full = fitted((-141, 41, -52, 84))
    return [(f"stop {name} +{ms}ms", [layer], coast_full, ms)
            for name, layer in (("coastline", coast), ("ten coastlines", ten)) for ms in (0, 40)]


def run_json(cmd, env=None):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    return json.loads(out.strip().splitlines()[-1])


def kestrava(build, layers, extent, aa, repeat, cancel_after=None):
    cmd = [os.path.join(build, "tests", "perf", "kvdrawtime"), "--size", f"{W}x{H}",
           "--extent", ",".join(repr(v) for v in extent), "--aa", str(int(aa)), "--repeat", str(repeat)]
    if cancel_after is not None:
        cmd += ["--cancel-after", str(cancel_after)]
    return run_json(cmd + layers)


def qgis_folders():
    """Folders of system packages that hold QGIS's bindings (Debian puts them in
    /usr/lib/python3/dist-packages, which a python3 of its own, from pyenv or
    a virtual environment, does not search)."""
    found = []
    for pattern in ("/usr/lib/python3/dist-packages", "/usr/lib/python3*/dist-packages",
                    "/usr/local/lib/python3*/dist-packages", "/usr/share/qgis/python"):
        for folder in sorted(glob.glob(pattern)):
            if glob.glob(os.path.join(folder, "qgis", "_core*.so")) and folder not in found:
                found.append(folder)
    return found


def qgis_python():
    """An interpreter that imports QGIS's bindings and the environment it needs:
    this one or the system's as they are, else either with the folders holding
    the bindings on PYTHONPATH (the bindings are built for one Python version:
    an interpreter of another cannot load them)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    pythons = []
    for python in (sys.executable, "/usr/bin/python3", shutil.which("python3")):
        if python and os.path.exists(python) and os.path.realpath(python) not in map(os.path.realpath, pythons):
            pythons.append(python)
    extra = os.pathsep.join(qgis_folders())
    tries = [(python, env) for python in pythons]
    if extra:
        path = os.pathsep.join(p for p in (extra, os.environ.get("PYTHONPATH")) if p)
        tries += [(python, dict(env, PYTHONPATH=path)) for python in pythons]
    for python, python_env in tries:
        if subprocess.run([python, "-c", "import qgis.core"], env=python_env,
                          capture_output=True).returncode == 0:
            return python, python_env
    return None, None


def announced_qgis():
    """qgis_python(), said on the output: which interpreter the peer runs in,
    or that the comparison is skipped."""
    python, env = qgis_python()
    if python:
        print(f"QGIS through {python}" + (f" with PYTHONPATH={env['PYTHONPATH']}" if env.get("PYTHONPATH") else ""))
    else:
        print("QGIS's Python bindings cannot be imported here (Debian: python3-qgis, for the system's "
              "Python version): Kestrava is timed alone, the comparison is skipped.")
    return python, env


def missing_tools(build, tools):
    """Says which of the tools (paths under the build folder) are not built; True when any."""
    missing = [tool for tool in tools if not os.path.exists(os.path.join(build, tool))]
    for tool in missing:
        print(f"{tool} is not built in {build} (cmake --build {build} --target {os.path.basename(tool)}).")
    return bool(missing)


def sample_folder():
    data = os.environ.get("KESTRAVA_DATA") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "kestrava", "sample-data")
    return os.path.join(data, "samples")


def qgis(python, env, layers, extent, aa, repeat, cancel_after=None):
    cmd = [python, os.path.abspath(__file__), "--qgis-case", json.dumps(
        {"layers": layers, "extent": extent, "aa": aa, "repeat": repeat, "cancel_after": cancel_after})]
    return run_json(cmd, env)


def qgis_case(spec):
    """Runs in its own process: draws the case with QGIS and prints JSON."""
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    from qgis.core import (QgsApplication, QgsFillSymbol, QgsLineSymbol, QgsMapRendererParallelJob,
                           QgsMapRendererSequentialJob,
                           QgsMapSettings, QgsMarkerSymbol, QgsRectangle, QgsSingleSymbolRenderer,
                           QgsVectorLayer, QgsWkbTypes)
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor
    app = QgsApplication([], False)
    app.setPrefixPath("/usr", True)
    app.initQgis()
    layers = []
    for i, path in enumerate(spec["layers"]):
        layer = QgsVectorLayer(path, f"layer{i}", "ogr")
        if not layer.isValid():
            raise SystemExit(f"QGIS cannot open {path}")
        kind = layer.geometryType()
        if kind == QgsWkbTypes.PointGeometry:
            symbol = QgsMarkerSymbol.createSimple({"name": "square", "color": "255,0,0", "size": "4",
                                                  "size_unit": "Pixel", "outline_style": "no"})
        elif kind == QgsWkbTypes.LineGeometry:
            symbol = QgsLineSymbol.createSimple({"color": "0,0,255", "width": "0"})
        else:
            symbol = QgsFillSymbol.createSimple({"color": "210,180,140", "outline_color": "0,0,0",
                                                "outline_width": "0"})
        layer.setRenderer(QgsSingleSymbolRenderer(symbol))
        layers.append(layer)
    settings = QgsMapSettings()
    settings.setLayers(list(reversed(layers)))  # QGIS lists the top layer first
    settings.setDestinationCrs(layers[0].crs())
    settings.setOutputSize(QSize(W, H))
    settings.setOutputDpi(96)
    settings.setExtent(QgsRectangle(*spec["extent"]))
    settings.setBackgroundColor(QColor(255, 255, 255))
    settings.setFlag(QgsMapSettings.Antialiasing, bool(spec["aa"]))
    rss = lambda key: next(int(l.split()[1]) for l in open("/proc/self/status") if l.startswith(key))
    before = rss("VmRSS:")
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    ms = []
    cancel_after = spec.get("cancel_after")
    for _ in range(spec["repeat"]):
        start = time.perf_counter()
        if cancel_after is None:
            job = QgsMapRendererSequentialJob(settings)
            job.start()
            job.waitForFinished()
        else:
            # In the background, cancelled: timed from the cancel until the
            # job has stopped (cancel() returns then).
            job = QgsMapRendererParallelJob(settings)
            job.start()
            time.sleep(cancel_after / 1000)
            start = time.perf_counter()
            job.cancel()
        ms.append((time.perf_counter() - start) * 1000)
    peak = rss("VmHWM:")
    ms.sort()
    print(json.dumps({"min_ms": round(ms[0], 1), "median_ms": round(ms[len(ms) // 2], 1),
                      "draw_mb": round((peak - before) / 1024, 1), "peak_mb": round(peak / 1024, 1)}), flush=True)
    # QGIS's shutdown from Python may crash after the work is done: leave without it.
    os._exit(0)


def perf_arguments(doc):
    """The options the comparison scripts share: the build, the work folder, a part of the cases."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build"))
    parser.add_argument("--work", help="folder for the generated files (default: a temporary one)")
    parser.add_argument("--only", help="run only the cases whose name contains this text")
    return parser


def main():
    parser = perf_arguments(__doc__)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--qgis-case", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.qgis_case:
        qgis_case(json.loads(args.qgis_case))
        return 0
    python, env = announced_qgis()
    build = os.path.abspath(args.build)
    if missing_tools(build, ("tests/perf/kvdrawtime", "tests/perf/kvmakefixtures")):
        return 2
    samples = sample_folder()
    work = args.work or tempfile.mkdtemp(prefix="kv-peer-")
    coastline = os.path.join(work, "coastline.gpkg")
    coastlines = os.path.join(work, "coastlines10.gpkg")
    if not os.path.exists(coastline) or not os.path.exists(coastlines):
        subprocess.run([os.path.join(build, "tests", "perf", "kvmakefixtures"), work], check=True)
    print(f"{'case':<26}{'aa':>3}{'Kestrava ms':>13}{'QGIS ms':>10}{'ratio':>8}"
          f"{'Kestrava MB':>13}{'QGIS MB':>9}{'ratio':>8}")
    worst = 0.0
    runs = [(name, layers, extent, aa, None) for name, layers, extent in cases(samples, coastline, coastlines)
            for aa in (False, True)]
    runs += [(name, layers, extent, True, ms) for name, layers, extent, ms in stop_cases(coastline, coastlines)]
    slowest_stop = 0.0
    for name, layers, extent, aa, cancel_after in runs:
        if args.only and args.only not in name:
            continue
        k = kestrava(build, layers, extent, aa, args.repeat, cancel_after)
        if cancel_after is not None:
            slowest_stop = max(slowest_stop, k["max_ms"])
        if not python:
            print(f"{name:<26}{int(aa):>3}{k['median_ms']:>13.1f}{'-':>10}{'-':>8}{k['draw_mb']:>13.1f}{'-':>9}{'-':>8}",
                  flush=True)
            continue
        q = qgis(python, env, layers, extent, aa, args.repeat, cancel_after)
        ratio = k["median_ms"] / q["median_ms"] if q["median_ms"] > 0 else float("inf")
        memory = k["draw_mb"] / q["draw_mb"] if q["draw_mb"] > 0 else float("nan")
        worst = max(worst, ratio)
        print(f"{name:<26}{int(aa):>3}{k['median_ms']:>13.1f}{q['median_ms']:>10.1f}{ratio:>8.2f}"
              f"{k['draw_mb']:>13.1f}{q['draw_mb']:>9.1f}{memory:>8.2f}", flush=True)
    if python:
        print(f"worst time ratio: {worst:.2f} (target: at most 1.0)")
    print(f"slowest stop after Cancel: {slowest_stop:.1f} ms (target: within 50 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
