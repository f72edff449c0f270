#!/usr/bin/env bash
# Runs the tests of a build once per locale of KESTRAVA_TEST_LOCALES, by default
# once, under Turkish: its decimal sign is a comma and its 'I' lowers to a
# dotless i, so one pass checks that stored numbers, names and keywords follow
# neither (the program follows the user's locale only where it shows things).
# KESTRAVA_TEST_LOCALES="C.UTF-8 tr_TR.UTF-8" runs the suite in each, in turn.
# The fuzzers fuzz in the first pass and replay their seeds in the others.
# After each pass the result of every test is printed (scripts/test-report.py);
# a failing test fails the run, and ctest shows the output of the shard that
# ran it. A failed shard runs once more with a leak check after each test, so
# that a leak found at its end names its test.
# usage: run-tests.sh <build folder> [ctest options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"; shift
results="$build/test-results"
rm -rf "$results"
# A fresh build has no timings of its own yet: ctest then starts the shards
# known to take longest first, from the timings kept with the sources, so that
# no long shard is left to run alone at the end.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [[ ! -s "$costs" ]]; then
  mkdir -p "$(dirname "$costs")"
  cp "$root/tests/ctest-costs.txt" "$costs"
fi
status=0
pass() {
  local name=$1; shift
  mkdir -p "$results/$name"
  local start=$SECONDS
  if ! (cd "$build" && KV_TEST_RESULTS="$results/$name" ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@"); then
    status=1
    echo "test: the failed shards of pass '$name' once more, with a leak check after each test:"
    (cd "$build" && KV_LEAK_EACH_TEST=1 ctest --rerun-failed --output-on-failure -j"$(nproc)" --timeout 900) || true
  fi
  python3 "$root/scripts/test-report.py" "$results/$name" "tests ($name)" || status=1
  echo "test: pass '$name' took $((SECONDS - start)) s"
}
first=1
for l in ${KESTRAVA_TEST_LOCALES:-tr_TR.UTF-8}; do
  if ((first)); then
    LC_ALL=$l pass "$l" "$@"
  else
    LC_ALL=$l KV_FUZZ_CORPUS_ONLY=1 pass "$l" "$@"
  fi
  first=0
done
exit $status
