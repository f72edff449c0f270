#!/usr/bin/env python3
"""Times Kestrava's geoprocessing tools and QGIS's processing algorithms on the
same inputs and prints the time ratio of each case (Kestrava / QGIS).

The cases: dissolve by a field, clip by a polygon layer and intersect of two
layers, each on the sample world countries and on a generated layer of
KV_BENCH_POLYGONS (default 200000) twelve-sided polygons. Kestrava's side is
the benchmark bench_tools_overlay (its *_Tool cases, which also write
their output shapefile); it leaves its generated layers in the work folder so
that QGIS reads the very same files. QGIS's side is `qgis_process run` of
native:dissolve, native:clip and native:intersection writing a shapefile; the
time of a `qgis_process` run on an empty layer is measured too and taken off,
so that QGIS's start-up does not count.

Installs nothing. When qgis_process is not on the PATH the script times
Kestrava alone and says the comparison was skipped.

    tests/perf/peer_overlay.py [--build BUILD] [--repeat N] [--work DIR]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def kestrava(build, work, repeat):
    """real_time in seconds of each *_Tool case of the benchmark."""
    binary = os.path.join(build, "tests", "tools", "bench_tools_overlay")
    if not os.path.exists(binary):
        sys.exit(f"{binary} is missing: build the target bench_tools_overlay first")
    env = dict(os.environ, KV_BENCH_DIR=work)
    out = subprocess.run([binary, "--benchmark_filter=_Tool", "--benchmark_format=json",
                          f"--benchmark_repetitions={repeat}", "--benchmark_report_aggregates_only=true"],
                         env=env, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name", "mean") != "median" and repeat > 1:
            continue
        name = b.get("run_name", b["name"]).split("/")[0].replace("BM_", "").replace("_Tool", "")
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b.get("time_unit", "ns")]
        times[name] = b["real_time"] * scale
    return times


def qgis_program():
    """qgis_process, or the program its Debian wrapper starts: the wrapper adds
    an option (from /etc/default/qgis) that the program itself refuses."""
    wrapper = shutil.which("qgis_process")
    if wrapper and os.path.exists(wrapper + ".bin"):
        return wrapper + ".bin"
    return wrapper


def qgis_environment():
    """This script's environment without the traces of the Python running it
    (a Python version manager's folders would lead QGIS's own Python astray)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "PYENV"))}
    env["PATH"] = os.pathsep.join(p for p in env.get("PATH", "").split(os.pathsep) if ".pyenv" not in p)
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def qgis_run(program, algorithm, params, repeat):
    """The best time in seconds of `qgis_process run` over repeat runs."""
    best = None
    for _ in range(repeat):
        args = [program, "run", algorithm, "--"] + [f"{k}={v}" for k, v in params.items()]
        start = time.perf_counter()
        # The program may crash on its way out after writing; what counts is the output.
        for ending in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
            if os.path.exists(params["OUTPUT"][:-4] + ending):
                os.remove(params["OUTPUT"][:-4] + ending)
        done = subprocess.run(args, capture_output=True, text=True, env=qgis_environment())
        took = time.perf_counter() - start
        if not os.path.exists(params["OUTPUT"]):
            sys.exit(f"{algorithm} wrote nothing (exit {done.returncode}): {done.stderr[-500:]}")
        best = took if best is None else min(best, took)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    samples = os.path.join(os.environ.get("KESTRAVA_DATA", ""), "samples")
    world = os.path.join(samples, "world.shp")
    if not os.path.exists(world):
        sys.exit(f"{world} is missing: run scripts/setup.sh (and source scripts/env.sh)")
    work = args.work or tempfile.mkdtemp(prefix="kv-peer-geo-")
    os.makedirs(work, exist_ok=True)

    ours = kestrava(args.build, work, args.repeat)
    g = lambda name: os.path.join(work, name)
    cases = {
        "DissolveCountries": ("native:dissolve", {"INPUT": world, "FIELD": "continent"}),
        "DissolveGenerated": ("native:dissolve", {"INPUT": g("generated.shp"), "FIELD": "GROUP"}),
        "ClipCountries": ("native:clip", {"INPUT": world, "OVERLAY": g("boxes.shp")}),
        "ClipGenerated": ("native:clip", {"INPUT": g("generated.shp"), "OVERLAY": g("clipper.shp")}),
        "IntersectCountries": ("native:intersection", {"INPUT": world, "OVERLAY": g("grid.shp")}),
        "IntersectGenerated": ("native:intersection", {"INPUT": g("generated.shp"), "OVERLAY": g("generated_over.shp")}),
    }
    program = qgis_program()
    if not program:
        print("qgis_process is not installed: Kestrava is timed alone, the comparison is skipped.")
        for name, t in sorted(ours.items()):
            print(f"{name:22s} Kestrava {t:8.3f} s")
        return
    # QGIS's start-up: a run that reads and writes next to nothing.
    startup = qgis_run(program, "native:dissolve", {"INPUT": g("boxes.shp"), "FIELD": "GROUP",
                                           "OUTPUT": g("qgis_startup.shp")}, max(args.repeat, 3))
    print(f"qgis_process start-up {startup:.3f} s (taken off every QGIS time below)")
    print(f"{'case':22s} {'Kestrava':>10s} {'QGIS':>10s} {'ratio':>7s}")
    for name, (algorithm, params) in cases.items():
        params = dict(params, OUTPUT=g(f"qgis_{name}.shp"))
        theirs = max(qgis_run(program, algorithm, params, args.repeat) - startup, 1e-3)
        mine = ours.get(name)
        if mine is None:
            print(f"{name:22s} (no Kestrava time)")
            continue
        print(f"{name:22s} {mine:9.3f}s {theirs:9.3f}s {mine / theirs:7.2f}")


if __name__ == "__main__":
    main()
