"""Shared steps of the geoprocessing comparisons with QGIS (peer_buffer_join.py,
peer_overlay.py): each case runs in fresh processes on both sides, in
interleaved rounds (round 1 Kestrava first, round 2 QGIS first, ...), so that
a machine that gets busier or quieter weighs on both alike; each side's
figure is the median of its rounds, time and peak memory alike.

Kestrava's side is one run of one Google Benchmark case (one iteration, its
real time as the benchmark reports it: reading, working, writing; the
process's start and the benchmark's own data set-up not counted). QGIS's side
runs the algorithm through processing.run in its own Python process and is
timed around that call alone (QGIS's start-up not counted), so neither side
has a start-up time taken off afterwards. Both sides write an ESRI Shapefile.
Peak memory is each process's largest resident size (its start-up included:
for QGIS that is its libraries and providers, about 200 MB before any data).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile


def run_measured(cmd, env):
    """Runs cmd; its standard output, standard error, exit code and peak resident size in MB."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, stdout=out, stderr=err, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (out.read().decode(errors="replace"), err.read().decode(errors="replace"), proc.returncode,
                usage.ru_maxrss / 1024.0)


def kestrava_case(bench, filt, env):
    """{"ms", "mb"} of one run of one benchmark case, or {"error"}. bench: the
    benchmark's path, or a command that ends with it (taskset ... bench)."""
    command = list(bench) if isinstance(bench, (list, tuple)) else [bench]
    out, err, code, mb = run_measured(command + [f"--benchmark_filter=^{filt}$", "--benchmark_format=json"], env)
    if code != 0:
        return {"error": (err or out).strip()[-300:]}
    runs = [b for b in json.loads(out)["benchmarks"] if not b.get("error_occurred")]
    if not runs:
        return {"error": f"no run of {filt}"}
    b = runs[0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return {"ms": b["real_time"] * scale, "mb": mb}


def qgis_case_command(script, python, algorithm, params, output):
    spec = {"algorithm": algorithm, "params": params, "output": output}
    return [python, os.path.abspath(script), "--qgis-case", json.dumps(spec)]


def qgis_case(python, env, script, algorithm, params, output):
    """{"ms", "mb"} of one QGIS run (the script's --qgis-case), or {"error"}."""
    for ending in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
        if os.path.exists(output[:-4] + ending):
            os.remove(output[:-4] + ending)
    out, err, _, mb = run_measured(qgis_case_command(script, python, algorithm, params, output), env)
    lines = [line for line in out.splitlines() if line.startswith("{")]
    result = json.loads(lines[-1]) if lines else {"error": (err or out).strip()[-300:]}
    if "ms" in result:
        if not os.path.exists(output):
            return {"error": f"{algorithm} wrote nothing"}
        result["mb"] = mb
    return result


def run_in_qgis(spec):
    """Runs in QGIS's Python: one algorithm writing spec["output"], timed around processing.run."""
    import time
    from qgis.core import QgsApplication, QgsProperty
    app = QgsApplication([], False)
    app.initQgis()
    sys.path.append("/usr/share/qgis/python/plugins")
    from processing.core.Processing import Processing
    import processing
    from qgis.analysis import QgsNativeAlgorithms
    Processing.initialize()
    QgsApplication.processingRegistry().addProvider(QgsNativeAlgorithms())
    params = {}
    for key, value in spec["params"].items():
        if isinstance(value, dict) and value.get("type") == "data_defined":
            value = QgsProperty.fromExpression(value["expression"])
        params[key] = value
    params["OUTPUT"] = spec["output"]
    start = time.perf_counter()
    try:
        processing.run(spec["algorithm"], params)
        print(json.dumps({"ms": round((time.perf_counter() - start) * 1000, 1)}), flush=True)
    except Exception as e:  # the case is reported as failed, the others go on
        print(json.dumps({"error": str(e)[:300]}), flush=True)
    os._exit(0)  # QGIS may crash on its way out; the time is out already


def median_of(results, key):
    values = [r[key] for r in results if key in r]
    return statistics.median(values) if values else None


def compare(cases, rounds, ours, theirs):
    """Runs every case in interleaved rounds and prints each side's median time
    and peak memory with their ratios. cases: names; ours(name) and
    theirs(name) run one round of a side (theirs may be None: Kestrava alone).
    Returns the worst time ratio (None without QGIS)."""
    header = f"{'case':<30}{'Kestrava ms':>12}{'QGIS ms':>10}{'ratio':>7}{'Kestrava MB':>13}{'QGIS MB':>9}{'ratio':>7}  rounds (K/Q ms)"
    print(header, flush=True)
    worst = None
    for name in cases:
        mine, peer = [], []
        for r in range(rounds):
            # Interleaved: the side that goes first changes every round.
            order = [("k", ours), ("q", theirs)] if r % 2 == 0 else [("q", theirs), ("k", ours)]
            for side, run in order:
                if run is None:
                    continue
                (mine if side == "k" else peer).append(run(name))
        errors = [x["error"] for x in mine + peer if "error" in x]
        k_ms, q_ms = median_of(mine, "ms"), median_of(peer, "ms")
        k_mb, q_mb = median_of(mine, "mb"), median_of(peer, "mb")
        def fmt(v, spec):
            width = int(spec.split(".")[0]) if spec[0].isdigit() else 0
            return "-".rjust(width) if v is None else format(v, spec)
        ratio = k_ms / q_ms if k_ms is not None and q_ms else None
        mem_ratio = k_mb / q_mb if k_mb is not None and q_mb else None
        if ratio is not None:
            worst = ratio if worst is None else max(worst, ratio)
        each = " ".join(f"{fmt(a.get('ms'), '.0f')}/{fmt(b.get('ms') if b else None, '.0f')}"
                        for a, b in zip(mine, peer + [None] * (len(mine) - len(peer))))
        print(f"{name:<30}{fmt(k_ms, '12.1f')}{fmt(q_ms, '10.1f')}{fmt(ratio, '7.2f')}"
              f"{fmt(k_mb, '13.0f')}{fmt(q_mb, '9.0f')}{fmt(mem_ratio, '7.2f')}  {each}", flush=True)
        for e in sorted(set(errors)):
            print(f"    failed: {e}", flush=True)
    return worst
