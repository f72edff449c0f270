#!/usr/bin/env python3
"""Times Kestrava's Dissolve, Clip and Intersect and QGIS's processing
algorithms on the same inputs, in interleaved rounds, and prints the median
time and peak memory of each side and their ratios (Kestrava / QGIS); how each
side is run and timed is said in peer_tools.py. Both sides write an ESRI
Shapefile.

The cases: dissolve by a field, clip by a polygon layer and intersect of two
layers, each on the sample world countries and on a generated layer of
KV_BENCH_POLYGONS (default 200000) twelve-sided polygons. Kestrava's side is
the benchmark bench_tools_overlay (its *_Tool cases, which write their output
shapefile); it leaves its generated layers in the work folder so that QGIS
reads the very same files. QGIS's side is native:dissolve, native:clip and
native:intersection run through processing.run in QGIS's Python, timed around
that call alone: nothing is taken off afterwards.

Installs nothing. When QGIS's Python bindings (Debian's python3-qgis) cannot
be imported the script times Kestrava alone and says the comparison was
skipped.

    tests/perf/peer_overlay.py [--build BUILD] [--rounds N] [--work DIR] [--only NAME]
"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_draw  # noqa: E402  (shared helpers: finding QGIS, the samples, the options)
import peer_tools  # noqa: E402


def main():
    parser = peer_draw.perf_arguments(__doc__)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--qgis-case", help="(internal) run one case inside QGIS's Python")
    args = parser.parse_args()
    if args.qgis_case:
        peer_tools.run_in_qgis(json.loads(args.qgis_case))
        return 0
    world = os.path.join(peer_draw.sample_folder(), "world.shp")
    if not os.path.exists(world):
        sys.exit(f"{world} is missing: run scripts/setup.sh (and source scripts/env.sh)")
    build = os.path.abspath(args.build)
    if peer_draw.missing_tools(build, ("tests/tools/bench_tools_overlay",)):
        return 2
    bench = os.path.join(build, "tests", "tools", "bench_tools_overlay")
    python, qenv = peer_draw.announced_qgis()
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="kv-peer-geo-"))
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, KV_BENCH_DIR=work)
    g = lambda name: os.path.join(work, name)
    cases = {
        "DissolveCountries": ("native:dissolve", {"INPUT": world, "FIELD": ["continent"]}),
        "DissolveGenerated": ("native:dissolve", {"INPUT": g("generated.shp"), "FIELD": ["GROUP"]}),
        "ClipCountries": ("native:clip", {"INPUT": world, "OVERLAY": g("boxes.shp")}),
        "ClipGenerated": ("native:clip", {"INPUT": g("generated.shp"), "OVERLAY": g("clipper.shp")}),
        "IntersectCountries": ("native:intersection", {"INPUT": world, "OVERLAY": g("grid.shp")}),
        "IntersectGenerated": ("native:intersection", {"INPUT": g("generated.shp"), "OVERLAY": g("generated_over.shp")}),
    }
    cases = {name: case for name, case in cases.items() if not args.only or args.only in name}
    filt = lambda name: f"BM_{name}_Tool(/.*)?"
    # The benchmark makes the generated layers in the work folder on its
    # first run: a run of each case (not counted) before the rounds.
    for name in cases:
        peer_tools.kestrava_case(bench, filt(name), env)
    ours = lambda name: peer_tools.kestrava_case(bench, filt(name), env)
    theirs = None
    if python:
        theirs = lambda name: peer_tools.qgis_case(python, qenv, __file__, cases[name][0], cases[name][1],
                                                   g(f"qgis_{name}.shp"))
    worst = peer_tools.compare(list(cases), args.rounds, ours, theirs)
    if worst is not None:
        print(f"worst time ratio: {worst:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
