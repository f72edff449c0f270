#!/usr/bin/env python3
"""Prints the result of every test of one test pass, from the files the test
programs write when KV_TEST_RESULTS names a folder (one per shard), then how
many passed, failed and were skipped, and the slowest tests.

usage: test-report.py <results folder> [title]

Exits 1 when a test failed or no results were written. A shard that ended
before writing its file (a crash) has no file: ctest reports it by name with
its output, and this report says how many tests it lists in all.
"""
import os
import sys
import xml.etree.ElementTree as ET


def main():
    folder = sys.argv[1]
    title = sys.argv[2] if len(sys.argv) > 2 else folder
    rows = []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not name.endswith(".xml"):
            continue
        program = name.rsplit("-", 1)[0]
        try:
            root = ET.parse(os.path.join(folder, name)).getroot()
        except ET.ParseError as e:
            print(f"{name}: unreadable results ({e})")
            rows.append((program, name, "FAILED", 0.0, "unreadable results"))
            continue
        for case in root.iter("testcase"):
            test = f"{case.get('classname')}.{case.get('name')}"
            seconds = float(case.get("time") or 0)
            failure = case.find("failure")
            if failure is not None:
                status, message = "FAILED", (failure.get("message") or "").splitlines()[0:1]
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                status, message = "skipped", []
            elif case.get("status") == "notrun":
                status, message = "disabled", []
            else:
                status, message = "ok", []
            rows.append((program, test, status, seconds, message[0] if message else ""))
    print(f"== {title}: the result of every test")
    for program, test, status, seconds, message in sorted(rows):
        print(f"{status:7} {seconds * 1000:8.0f} ms  {program}  {test}" + (f"  -- {message}" if message else ""))
    failed = [r for r in rows if r[2] == "FAILED"]
    skipped = [r for r in rows if r[2] in ("skipped", "disabled")]
    print(f"== {title}: {len(rows)} tests, {len(rows) - len(failed) - len(skipped)} passed, "
          f"{len(failed)} failed, {len(skipped)} skipped or disabled")
    slowest = sorted(rows, key=lambda r: -r[3])[:10]
    print(f"== {title}: slowest: " + ", ".join(f"{r[1]} {r[3]:.1f} s" for r in slowest))
    for program, test, _, _, message in failed:
        print(f"FAILED: {program} {test} {message}")
    return 1 if failed or not rows else 0


if __name__ == "__main__":
    sys.exit(main())
