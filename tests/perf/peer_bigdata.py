#!/usr/bin/env python3
"""Times the big-data cases with Kestrava and with QGIS, each beside its
baseline, and prints the ratio Kestrava / QGIS of each (target: at most 1.0)
and the window's answer time while a large source loads (target: under
100 ms).

The cases, the same work on the same data on both sides:

- geojson: a generated GeoJSON of polygons (kvmakelandgeojson, --geojson-mb,
  168 by default) opened (time; memory held then), drawn at its full extent,
  zoomed ten times (each at 0.7 of the last width about the centre; the
  median drawing), the memory after the zooms and after the layer is removed
  (read on both sides once the events are served and 3 s have passed), each
  as resident memory in all (VmRSS), the process's own (RssAnon) and pages of
  mapped files, mostly library code (RssFile).
  Kestrava: kvdrawtime --zooms 10, drawing on its workers as the map view does,
  opening with an empty cache folder (KESTRAVA_HOME) as a first Add Data
  does. QGIS: QgsVectorLayer and QgsMapRendererParallelJob (its map canvas's
  job). Baseline: GDAL's own read of the file (every feature with its shape).
- answer: the longest time the interface thread goes unserved while the same
  GeoJSON is read (bench_document_large_source, behind the progress window).
  QGIS reads a layer on the thread that constructs it: its figure is the time
  that thread is held by QgsVectorLayer for the file. Baseline: the idle
  floor of the same measure.
- first page: the table window of a 1,000,000-row GeoPackage to its first
  drawn page (bench_tables_window; its every-key figure beside it). QGIS: its
  attribute table's model over its layer cache (QgsVectorLayerCache,
  QgsAttributeTableModel.loadLayer, which reads every row before any shows)
  and the first 30 rows' values. Baseline: a plain OGR read of the first page.
- undo: 100 undo steps of one changed cell each in that table, the table
  window open and following (bench_tables_undo). QGIS: its layer's edit
  buffer (one edit command per cell) undone through its undo stack, its
  attribute table model and a table view over it open and repainted after
  each step; and the same with one turn of the event loop after each step in
  place of the painting of the whole table (each program then paints what
  the step changed in view, as after an undo by the user). Baseline: the
  engine's undo alone.
- statistics: the six figures of a numeric field over 111,112 selected rows
  (every ninth) of that table (bench_tables_selection_statistics). QGIS:
  QgsVectorLayerUtils.getDoubleValues over the selection and
  QgsStatisticalSummary, as its statistics panel does. Baseline: plain OGR
  reading the field for the selected ids.
- export: the sample document's page as PNG at 1200 dpi, time and peak memory
  (bench_layout_poster). QGIS cannot read the document: its side is a layout
  of the same A4 sheet with the same default page at the same places: the
  border, the title, one map frame of the same three layers (world
  countries, rivers, cities) at their full extent, a legend, a scale bar and
  a north arrow (QGIS's own symbols), exported by
  QgsLayoutExporter.exportToImage; the Landsat frame of the
  sample lies beside the sheet and is in neither picture. Baseline: the page
  drawn into one QImage and saved by Qt.
- cancel: the drawing of ten coastlines (8 million vertices) cancelled 0 and
  40 ms after its start, timed from the cancel to the stop (as in
  peer_draw.py; target within 50 ms). Baseline: the whole drawing.

Each case runs --rounds times, the two sides interleaved (Kestrava, QGIS,
then the other way round), and the medians are printed: the machine may be
shared. Installs nothing. It needs a build of Kestrava (the tools and
benchmarks named above); the QGIS side needs QGIS's Python bindings (Debian's
python3-qgis), found as peer_draw.py finds them; without them Kestrava is
timed alone and the comparison is skipped.

    tests/perf/peer_bigdata.py [--build BUILD] [--rounds N] [--work DIR] [--only NAME] [--geojson-mb MB]
"""
import argparse
import gc
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_draw  # noqa: E402

TOOLS = ("tests/perf/kvdrawtime", "tests/perf/kvmakefixtures", "tests/perf/kvmakelandgeojson",
         "tests/document/bench_document_large_source", "tests/tables/bench_tables_window",
         "tests/tables/bench_tables_undo", "tests/tables/bench_tables_selection_statistics",
         "tests/layout/bench_layout_poster")
# The tools each case runs.
TOOLS_OF = {"geojson": TOOLS[:1] + TOOLS[2:3], "answer": TOOLS[2:4], "first page": TOOLS[4:5], "undo": TOOLS[5:6],
            "statistics": TOOLS[6:7], "export": TOOLS[7:8], "cancel": TOOLS[:2]}
TABLE_ROWS = 1000000
UNDO_STEPS = 100
EVERY = 9  # the selection: every ninth row
PAGE_ROWS = 30
LAND = peer_draw.fitted((-180, -90, 180, 90))
# QGIS objects kept until the process leaves: Python would destroy a layer
# cache before the model that uses it, which crashes.
KEEP = []
NORTH_ARROW = "/usr/share/qgis/svg/arrows/NorthArrow_02.svg"


def rss_mb(key="VmRSS:"):
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith(key)) / 1024


def memory_at(stage):
    """The memory now, as kvdrawtime gives it: {stage_mb, stage_anon_mb, stage_file_mb}."""
    return {f"{stage}_mb": rss_mb(), f"{stage}_anon_mb": rss_mb("RssAnon:"), f"{stage}_file_mb": rss_mb("RssFile:")}


# ---------------------------------------------------------------- Kestrava side

def bench(build, binary, filt, env=None):
    """Runs a Google Benchmark binary; {name: {"ms": real time, counters...}}."""
    path = os.path.join(build, binary)
    # One timed iteration a run where the benchmark leaves it free: the rounds give the median.
    out = subprocess.run([path, f"--benchmark_filter={filt}", "--benchmark_format=json", "--benchmark_min_time=0.01"],
                         check=True, capture_output=True, text=True, env=dict(os.environ, **(env or {}))).stdout
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("error_occurred"):
            raise RuntimeError(f"{binary} {b['name']}: {b.get('error_message')}")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b.get("time_unit", "ns")]
        found[b["name"]] = dict(b, ms=b["real_time"] * scale)
    return found


def kv_geojson(build, path):
    home = tempfile.mkdtemp(prefix="kv-home-")
    try:
        cmd = [os.path.join(build, "tests", "perf", "kvdrawtime"), "--size", f"{peer_draw.W}x{peer_draw.H}",
               "--extent", ",".join(repr(v) for v in LAND), "--zooms", "10", path]
        return peer_draw.run_json(cmd, dict(os.environ, KESTRAVA_HOME=home))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def kv_answer(build, mb):
    r = bench(build, "tests/document/bench_document_large_source", "OneLayer|Idle",
              {"KV_BENCH_SOURCE_MB": str(mb), "QT_QPA_PLATFORM": "offscreen"})
    return {"gap_ms": r["BM_AnswerWhileReadingOneLayer/iterations:3/real_time"]["longest_gap_ms"],
            "idle_ms": r["BM_AnswerWhileIdle/iterations:3/real_time"]["longest_gap_ms"]}


def kv_first_page(build):
    r = bench(build, "tests/tables/bench_tables_window", "BM_OpenTableWindow|BM_OgrFirstPage",
              {"QT_QPA_PLATFORM": "offscreen"})
    return {"page_ms": r["BM_OpenTableWindow/real_time"]["ms"],
            "every_key_ms": r["BM_OpenTableWindowEveryKey/real_time"]["ms"],
            "gap_ms": r["BM_OpenTableWindow/real_time"]["longest_gap_ms"],
            "ogr_ms": r["BM_OgrFirstPage/real_time"]["ms"]}


def kv_undo(build):
    r = bench(build, "tests/tables/bench_tables_undo",
              f"BM_EngineUndo/{UNDO_STEPS}|BM_TableWindowUndo/{UNDO_STEPS}|BM_TableWindowUndoEventLoop/{UNDO_STEPS}",
              {"QT_QPA_PLATFORM": "offscreen"})
    return {"window_ms": r[f"BM_TableWindowUndo/{UNDO_STEPS}/real_time"]["ms"],
            "loop_ms": r[f"BM_TableWindowUndoEventLoop/{UNDO_STEPS}/real_time"]["ms"],
            "engine_ms": r[f"BM_EngineUndo/{UNDO_STEPS}/real_time"]["ms"]}


def kv_statistics(build):
    r = bench(build, "tests/tables/bench_tables_selection_statistics", "BM_SelectionStatisticsDialog|BM_OgrFieldOfSelectedIds",
              {"QT_QPA_PLATFORM": "offscreen"})
    return {"dialog_ms": r["BM_SelectionStatisticsDialog/real_time"]["ms"],
            "ogr_ms": r["BM_OgrFieldOfSelectedIds/real_time"]["ms"]}


def kv_export(build):
    r = bench(build, "tests/layout/bench_layout_poster", "Png1200")
    one = r["BM_SamplePagePng1200/iterations:1"]
    plain = r["BM_SamplePageQImagePng1200/iterations:1"]
    return {"ms": one["ms"], "peak_mb": one["peak_MB"], "qimage_ms": plain["ms"], "qimage_peak_mb": plain["peak_MB"]}


# ---------------------------------------------------------------- QGIS side (own process)

def qgis_start(gui=False):
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    from qgis.core import QgsApplication
    app = QgsApplication([], gui)
    app.setPrefixPath("/usr", True)
    app.initQgis()
    return app


def fill_renderer(layer):
    from qgis.core import QgsFillSymbol, QgsSingleSymbolRenderer
    layer.setRenderer(QgsSingleSymbolRenderer(QgsFillSymbol.createSimple(
        {"color": "210,180,140", "outline_color": "0,0,0", "outline_width": "0"})))


def q_geojson(spec):
    from qgis.core import QgsMapRendererParallelJob, QgsMapSettings, QgsRectangle, QgsVectorLayer
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor
    from qgis.PyQt.QtCore import QCoreApplication, QEvent
    app = qgis_start()
    memory = memory_at("start")
    t = time.perf_counter()
    layer = QgsVectorLayer(spec["path"], "land", "ogr")
    if not layer.isValid():
        raise SystemExit(f"QGIS cannot open {spec['path']}")
    layer.extent()
    open_ms = (time.perf_counter() - t) * 1000
    memory.update(memory_at("opened"))
    fill_renderer(layer)
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setOutputSize(QSize(peer_draw.W, peer_draw.H))
    settings.setOutputDpi(96)
    settings.setBackgroundColor(QColor(255, 255, 255))

    def draw(box):
        settings.setExtent(QgsRectangle(*box))
        start = time.perf_counter()
        job = QgsMapRendererParallelJob(settings)
        job.start()
        job.waitForFinished()
        job.renderedImage()
        return (time.perf_counter() - start) * 1000

    full_ms = draw(LAND)
    cx, cy = (LAND[0] + LAND[2]) / 2, (LAND[1] + LAND[3]) / 2
    w, h = LAND[2] - LAND[0], LAND[3] - LAND[1]
    zooms = []
    for _ in range(10):
        w, h = w * 0.7, h * 0.7
        zooms.append(draw((cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)))
    memory.update(memory_at("zoomed"))
    settings.setLayers([])
    del layer
    gc.collect()
    # The same settle as kvdrawtime's before its figure after removal.
    QCoreApplication.sendPostedEvents(None, QEvent.DeferredDelete)
    app.processEvents()
    time.sleep(3)
    app.processEvents()
    memory.update(memory_at("removed"))
    zooms.sort()
    return dict(memory, open_ms=open_ms, full_ms=full_ms, zoom_median_ms=zooms[len(zooms) // 2],
                zoom_max_ms=zooms[-1], peak_mb=rss_mb("VmHWM:"))


def q_gdal_read(spec):
    """GDAL's own read of the file: every feature with its shape."""
    from osgeo import ogr
    start = time.perf_counter()
    ds = ogr.Open(spec["path"])
    n = 0
    for f in ds.GetLayer(0):
        n += f.GetGeometryRef() is not None
    return {"ms": (time.perf_counter() - start) * 1000, "features": n}


def table_layer(spec):
    from qgis.core import QgsVectorLayer
    layer = QgsVectorLayer(spec["table"], "countries", "ogr")
    if not layer.isValid():
        raise SystemExit(f"QGIS cannot open {spec['table']}")
    return layer


def q_first_page(spec):
    from qgis.core import QgsFeatureRequest, QgsVectorLayerCache
    from qgis.gui import QgsAttributeTableModel
    from qgis.PyQt.QtCore import Qt
    app = qgis_start(True)
    layer = table_layer(spec)
    start = time.perf_counter()
    cache = QgsVectorLayerCache(layer, 10000)
    model = QgsAttributeTableModel(cache)
    model.loadLayer()
    texts = [model.data(model.index(r, c), Qt.DisplayRole)
             for r in range(min(PAGE_ROWS, model.rowCount())) for c in range(model.columnCount())]
    model_ms = (time.perf_counter() - start) * 1000
    rows = model.rowCount()
    KEEP.extend([layer, cache, model])
    # The plain provider read of the same first rows.
    start = time.perf_counter()
    n = 0
    for f in layer.getFeatures(QgsFeatureRequest().setLimit(PAGE_ROWS)):
        texts += [str(v) for v in f.attributes()]
        n += 1
    plain_ms = (time.perf_counter() - start) * 1000
    app.processEvents()
    return {"model_ms": model_ms, "rows": rows, "plain_ms": plain_ms, "plain_rows": n}


def q_undo(spec):
    from qgis.core import QgsVectorLayerCache
    from qgis.gui import QgsAttributeTableModel
    from qgis.PyQt.QtWidgets import QTableView
    app = qgis_start(True)
    layer = table_layer(spec)
    field = layer.fields().indexFromName("copy")
    follow = spec["follow"]
    if follow:
        cache = QgsVectorLayerCache(layer, 10000)
        model = QgsAttributeTableModel(cache)
        model.loadLayer()
        view = QTableView()
        view.setModel(model)
        view.resize(800, 700)
        view.show()
        view.grab()
        KEEP.extend([layer, cache, model, view])
    if not layer.startEditing():
        raise SystemExit("QGIS cannot edit the table")
    times = []
    for _ in range(spec["repeat"]):
        for i in range(UNDO_STEPS):
            fid = 1 + (i * 7919) % TABLE_ROWS
            layer.beginEditCommand("edit")
            layer.changeAttributeValue(fid, field, -i)
            layer.endEditCommand()
        if follow:
            view.grab()
        stack = layer.undoStack()
        start = time.perf_counter()
        for _ in range(UNDO_STEPS):
            stack.undo()
            # "loop": one turn of the event loop, which paints what the step changed.
            if follow == "loop":
                app.processEvents()
            elif follow:
                view.grab()
        times.append((time.perf_counter() - start) * 1000)
        if layer.editBuffer().isModified():
            raise SystemExit("QGIS did not undo every step")
    times.sort()
    app.processEvents()
    return {"ms": times[len(times) // 2]}


def q_statistics(spec):
    from qgis.core import QgsStatisticalSummary, QgsVectorLayerUtils
    qgis_start()
    layer = table_layer(spec)
    layer.selectByIds(list(range(1, TABLE_ROWS + 1, EVERY)))
    wanted = (QgsStatisticalSummary.Count | QgsStatisticalSummary.Sum | QgsStatisticalSummary.Min |
              QgsStatisticalSummary.Max | QgsStatisticalSummary.Mean | QgsStatisticalSummary.StDev)
    times = []
    for _ in range(spec["repeat"]):
        start = time.perf_counter()
        values, ok, _nulls = QgsVectorLayerUtils.getDoubleValues(layer, "pop", True)
        s = QgsStatisticalSummary(wanted)
        s.calculate(values)
        times.append((time.perf_counter() - start) * 1000)
        if not ok or s.count() == 0:
            raise SystemExit("QGIS counted nothing")
    times.sort()
    return {"ms": times[len(times) // 2], "count": s.count()}


def q_export(spec):
    from qgis.core import (QgsFillSymbol, QgsLayoutExporter, QgsLayoutItemLabel, QgsLayoutItemLegend,
                           QgsLayoutItemMap, QgsLayoutItemPicture, QgsLayoutItemScaleBar, QgsLayoutItemShape,
                           QgsLayoutPoint, QgsLayoutSize, QgsPrintLayout, QgsProject, QgsUnitTypes,
                           QgsVectorLayer)
    from qgis.PyQt.QtCore import Qt
    from qgis.PyQt.QtGui import QFont
    app = qgis_start(True)
    samples = spec["samples"]
    project = QgsProject.instance()
    layers = [QgsVectorLayer(os.path.join(samples, name), title, "ogr") for name, title in
              (("world.gpkg", "Countries"), ("rivers.geojson", "Rivers"), ("naturalearth_cities.shp", "Cities"))]
    for layer in layers:
        if not layer.isValid():
            raise SystemExit(f"QGIS cannot open {layer.source()}")
        project.addMapLayer(layer)
    layout = QgsPrintLayout(project)
    layout.initializeDefaults()  # one A4 page
    layout.pageCollection().page(0).setPageSize("A4", layout.pageCollection().page(0).Portrait)
    mm = QgsUnitTypes.LayoutMillimeters
    frame = QgsLayoutItemMap(layout)
    frame.attemptMove(QgsLayoutPoint(15.75, 32.67, mm))
    frame.attemptResize(QgsLayoutSize(178.5, 210.87, mm))
    layout.addLayoutItem(frame)
    project.setCrs(layers[0].crs())
    frame.setCrs(layers[0].crs())
    frame.setLayers(list(reversed(layers)))
    # From an empty extent a zoom finds no scale: the extent first (which
    # fits the frame to it), then the frame's size back and the zoom.
    frame.setExtent(layers[0].extent())
    frame.attemptResize(QgsLayoutSize(178.5, 210.87, mm))
    frame.zoomToExtent(layers[0].extent())
    legend = QgsLayoutItemLegend(layout)
    legend.setLinkedMap(frame)
    legend.attemptMove(QgsLayoutPoint(149.6, 253.5, mm))
    layout.addLayoutItem(legend)
    bar = QgsLayoutItemScaleBar(layout)
    bar.setStyle("Single Box")
    bar.setLinkedMap(frame)
    bar.applyDefaultSize()
    bar.attemptMove(QgsLayoutPoint(24.5, 250.5, mm))
    layout.addLayoutItem(bar)
    # The rest of the default page: the border (2-point outline), the title
    # (44 points, centred above the frame) and the north arrow.
    border = QgsLayoutItemShape(layout)
    border.setShapeType(QgsLayoutItemShape.Rectangle)
    border.setSymbol(QgsFillSymbol.createSimple({"style": "no", "outline_color": "0,0,0",
                                                 "outline_width": "0.71", "outline_width_unit": "MM"}))
    border.attemptMove(QgsLayoutPoint(8.4, 11.88, mm))
    border.attemptResize(QgsLayoutSize(193.2, 273.24, mm))
    layout.addLayoutItem(border)
    title = QgsLayoutItemLabel(layout)
    title.setText("Layout")
    font = QFont()
    font.setPointSize(44)
    title.setFont(font)
    title.setHAlign(Qt.AlignHCenter)
    title.attemptMove(QgsLayoutPoint(8.4, 11.88, mm))
    title.attemptResize(QgsLayoutSize(193.2, 20.79, mm))
    layout.addLayoutItem(title)
    arrow = QgsLayoutItemPicture(layout)
    arrow.setPicturePath(spec.get("north_arrow", ""))
    arrow.setLinkedMap(frame)
    arrow.attemptMove(QgsLayoutPoint(111.7, 248.7, mm))
    arrow.attemptResize(QgsLayoutSize(31.2, 31.2, mm))
    layout.addLayoutItem(arrow)
    out = os.path.join(spec["work"], "qgis-page.png")
    settings = QgsLayoutExporter.ImageExportSettings()
    settings.dpi = spec.get("dpi", 1200)
    settings.generateWorldFile = False
    settings.exportMetadata = False
    before = rss_mb()
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    start = time.perf_counter()
    result = QgsLayoutExporter(layout).exportToImage(out, settings)
    ms = (time.perf_counter() - start) * 1000
    if result != QgsLayoutExporter.Success:
        raise SystemExit(f"QGIS could not export the page ({result})")
    peak = rss_mb("VmHWM:")
    if not spec.get("keep"):
        os.remove(out)
    app.processEvents()
    return {"ms": ms, "peak_mb": peak, "before_mb": before}


QGIS_CASES = {"geojson": q_geojson, "gdal_read": q_gdal_read, "first_page": q_first_page, "undo": q_undo,
              "statistics": q_statistics, "export": q_export}


def qgis_run(python, env, case, spec):
    """The QGIS side of a case; None when QGIS failed at it (said on the way)."""
    try:
        return peer_draw.run_json([python, os.path.abspath(__file__), "--qgis", case, json.dumps(spec)], env)
    except subprocess.CalledProcessError as e:
        print(f"QGIS failed at {case} {json.dumps(spec)}: exit {e.returncode}", flush=True)
        return None


# ---------------------------------------------------------------- the comparison

def ms_of(result):
    return result["ms"] if result else None


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


class Table:
    def __init__(self):
        self.rows = []

    def add(self, case, kv, qgis, baseline, unit="ms"):
        ratio = kv / qgis if kv is not None and qgis else None
        self.rows.append((case, kv, qgis, ratio, baseline, unit))
        show = lambda v: "-" if v is None else f"{v:.1f}"
        print(f"{case:<46}{show(kv):>11}{show(qgis):>11}{'-' if ratio is None else f'{ratio:.2f}':>7}  "
              f"{unit:<3}{baseline}", flush=True)

    def markdown(self):
        show = lambda v: "-" if v is None else f"{v:.1f}"
        lines = ["| case | Kestrava | QGIS | ratio | baseline |", "|---|---:|---:|---:|---|"]
        for case, kv, qgis, ratio, baseline, unit in self.rows:
            lines.append(f"| {case} ({unit}) | {show(kv)} | {show(qgis)} | "
                         f"{'-' if ratio is None else f'{ratio:.2f}'} | {baseline} |")
        return "\n".join(lines)


def main():
    parser = peer_draw.perf_arguments(__doc__)
    parser.add_argument("--rounds", type=int, default=3, help="interleaved rounds of every case (the medians are shown)")
    parser.add_argument("--geojson-mb", type=int, default=168, help="size of the generated GeoJSON")
    parser.add_argument("--markdown", help="also write the table as Markdown into this file")
    parser.add_argument("--raw", help="also write every run's figures as JSON into this file")
    parser.add_argument("--qgis", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.qgis:
        result = QGIS_CASES[args.qgis[0]](json.loads(args.qgis[1]))
        print(json.dumps(result), flush=True)
        # QGIS's shutdown from Python may crash after the work is done: leave without it.
        os._exit(0)
    python, env = peer_draw.announced_qgis()
    build = os.path.abspath(args.build)
    wanted = lambda name: not args.only or args.only in name
    if peer_draw.missing_tools(build, [t for case, tools in TOOLS_OF.items() if wanted(case) for t in tools]):
        return 2
    samples = peer_draw.sample_folder()
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="kv-peer-big-"))
    os.makedirs(work, exist_ok=True)
    # The same large table the benchmarks build (kept in the temporary folder).
    table = os.path.join(tempfile.gettempdir(), "kestrava-bench", f"countries-{TABLE_ROWS}.gpkg")
    # QGIS opens a table it edits for update: its undo case works on a copy.
    edit_table = os.path.join(work, "countries-edited.gpkg")
    if wanted("undo") and python and os.path.exists(table) and not os.path.exists(edit_table):
        shutil.copyfile(table, edit_table)
    geojson = os.path.join(work, f"land-{args.geojson_mb}.geojson")
    if (wanted("geojson") or wanted("answer")) and not os.path.exists(geojson):
        subprocess.run([os.path.join(build, "tests", "perf", "kvmakelandgeojson"), geojson, str(args.geojson_mb)],
                       check=True)
    coastlines = os.path.join(work, "coastlines10.gpkg")
    if wanted("cancel") and not os.path.exists(coastlines):
        subprocess.run([os.path.join(build, "tests", "perf", "kvmakefixtures"), work], check=True)

    # Each round runs every case on both sides, alternating which goes first.
    k, q = {}, {}

    def both(name, kv_call, qgis_calls, round_no):
        calls = [("kv", kv_call)] + ([("q", qgis_calls)] if python and qgis_calls else [])
        if round_no % 2:
            calls.reverse()
        for side, call in calls:
            (k if side == "kv" else q).setdefault(name, []).append(call())

    for r in range(args.rounds):
        print(f"round {r + 1} of {args.rounds}", flush=True)
        if wanted("geojson"):
            both("geojson", lambda: kv_geojson(build, geojson),
                 lambda: dict(qgis_run(python, env, "geojson", {"path": geojson}) or {},
                              gdal=ms_of(qgis_run(python, env, "gdal_read", {"path": geojson}))), r)
        if wanted("answer"):
            both("answer", lambda: kv_answer(build, args.geojson_mb), None, r)
        if wanted("first page"):
            both("first page", lambda: kv_first_page(build),
                 lambda: qgis_run(python, env, "first_page", {"table": table}), r)
        if wanted("undo"):
            both("undo", lambda: kv_undo(build),
                 lambda: {"follow": ms_of(qgis_run(python, env, "undo", {"table": edit_table, "follow": True, "repeat": 3})),
                          "loop": ms_of(qgis_run(python, env, "undo", {"table": edit_table, "follow": "loop", "repeat": 3})),
                          "engine": ms_of(qgis_run(python, env, "undo", {"table": edit_table, "follow": False, "repeat": 3}))}, r)
        if wanted("statistics"):
            both("statistics", lambda: kv_statistics(build),
                 lambda: qgis_run(python, env, "statistics", {"table": table, "repeat": 3}), r)
        if wanted("export"):
            both("export", lambda: kv_export(build),
                 lambda: qgis_run(python, env, "export", {"samples": samples, "work": work,
                                                         "north_arrow": NORTH_ARROW}), r)
        if wanted("cancel"):
            layer = coastlines + "|layername=country"
            extent = peer_draw.fitted((-141, 41, -52, 84))
            for ms in (0, 40):
                both(f"cancel +{ms}", lambda: peer_draw.kestrava(build, [layer], extent, True, 3, ms),
                     lambda: peer_draw.qgis(python, env, [layer], extent, True, 3, ms), r)
            both("whole drawing", lambda: peer_draw.kestrava(build, [layer], extent, True, 3),
                 lambda: peer_draw.qgis(python, env, [layer], extent, True, 3), r)

    def km(name, key):
        return median([run[key] for run in k.get(name, []) if run])

    def qm(name, key):
        return median([run.get(key) for run in q.get(name, []) if run]) if name in q else None

    print(f"\nmedians of {args.rounds} interleaved rounds\n{'case':<46}{'Kestrava':>11}{'QGIS':>11}{'ratio':>7}  baseline")
    t = Table()
    if "geojson" in k:
        mb = args.geojson_mb
        gdal = qm("geojson", "gdal")
        t.add(f"{mb} MB GeoJSON: open", km("geojson", "open_ms"), qm("geojson", "open_ms"),
              f"GDAL reads the file: {gdal:.0f} ms" if gdal else "-")
        opened = lambda d: [x["open_ms"] + x["full_ms"] for x in d.get("geojson", []) if x and "open_ms" in x]
        t.add(f"{mb} MB GeoJSON: open + first drawing", median(opened(k)), median(opened(q)) if q else None,
              f"GDAL reads the file: {gdal:.0f} ms" if gdal else "-")
        t.add(f"{mb} MB GeoJSON: full-extent drawing", km("geojson", "full_ms"), qm("geojson", "full_ms"), "-")
        t.add(f"{mb} MB GeoJSON: zoom drawing (median of 10)", km("geojson", "zoom_median_ms"),
              qm("geojson", "zoom_median_ms"), "-")
        t.add(f"{mb} MB GeoJSON: zoom drawing (slowest of 10)", km("geojson", "zoom_max_ms"),
              qm("geojson", "zoom_max_ms"), "-")
        held = lambda d, stage, part: median([x[f"{stage}{part}_mb"] - x[f"start{part}_mb"] for x in d.get("geojson", [])
                                              if x and f"{stage}{part}_mb" in x]) if d else None
        for stage, what in (("opened", "memory after loading"), ("zoomed", "memory after ten zooms"),
                            ("removed", "memory after removal")):
            t.add(f"{mb} MB GeoJSON: {what} (over start)", held(k, stage, ""), held(q, stage, ""), "-", "MB")
            t.add("  of it own (RssAnon)", held(k, stage, "_anon"), held(q, stage, "_anon"), "-", "MB")
            t.add("  of it mapped files (RssFile)", held(k, stage, "_file"), held(q, stage, "_file"), "-", "MB")
        for part, what in (("", "VmRSS"), ("_anon", "RssAnon"), ("_file", "RssFile")):
            t.add(f"{mb} MB GeoJSON: memory at start ({what})", km("geojson", f"start{part}_mb"),
                  qm("geojson", f"start{part}_mb"), "-", "MB")
        t.add(f"{mb} MB GeoJSON: peak memory", km("geojson", "peak_mb"), qm("geojson", "peak_mb"), "-", "MB")
    if "answer" in k:
        t.add(f"answer time while loading {args.geojson_mb} MB (target < 100)", km("answer", "gap_ms"),
              qm("geojson", "open_ms") if "geojson" in q else None,
              f"idle floor {km('answer', 'idle_ms'):.1f} ms; QGIS: its thread held by the open")
    if "first page" in k:
        t.add("1,000,000 rows: first page", km("first page", "page_ms"), qm("first page", "model_ms"),
              f"OGR first page {km('first page', 'ogr_ms'):.1f} ms")
        t.add("1,000,000 rows: every key in", km("first page", "every_key_ms"), qm("first page", "model_ms"),
              f"QGIS plain read of {PAGE_ROWS} rows {qm('first page', 'plain_ms') or 0:.1f} ms")
        t.add("1,000,000 rows: answer while keys load", km("first page", "gap_ms"), None, "-")
    if "undo" in k:
        t.add(f"1,000,000 rows: {UNDO_STEPS} undos, table open, painted whole after each", km("undo", "window_ms"),
              qm("undo", "follow"), f"engine undo {km('undo', 'engine_ms'):.1f} ms")
        t.add(f"1,000,000 rows: {UNDO_STEPS} undos, table open, event loop served after each", km("undo", "loop_ms"),
              qm("undo", "loop"), f"engine undo {km('undo', 'engine_ms'):.1f} ms")
        t.add(f"1,000,000 rows: {UNDO_STEPS} undos, engine alone", km("undo", "engine_ms"), qm("undo", "engine"), "-")
    if "statistics" in k:
        t.add("statistics of 111,112 selected rows", km("statistics", "dialog_ms"), qm("statistics", "ms"),
              f"OGR field of the ids {km('statistics', 'ogr_ms'):.1f} ms")
    if "export" in k:
        t.add("page PNG at 1200 dpi", km("export", "ms"), qm("export", "ms"),
              f"one QImage {km('export', 'qimage_ms'):.0f} ms")
        t.add("page PNG at 1200 dpi: peak memory", km("export", "peak_mb"), qm("export", "peak_mb"),
              f"one QImage {km('export', 'qimage_peak_mb'):.0f} MB", "MB")
    for ms in (0, 40):
        name = f"cancel +{ms}"
        if name in k:
            whole = km("whole drawing", "median_ms")
            t.add(f"8M vertices: stop after cancel at +{ms} ms (target 50)", km(name, "median_ms"),
                  qm(name, "median_ms") if name in q else None,
                  f"whole drawing {whole:.0f} ms" if whole else "-")
    if args.raw:
        with open(args.raw, "w") as f:
            json.dump({"kestrava": k, "qgis": q}, f, indent=1)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(t.markdown() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
