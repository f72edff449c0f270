#!/usr/bin/env bash
# Runs the tests of a build twice: in the environment's locale, then under
# Turkish (the program follows the user's locale; stored numbers, names and
# keywords must not): its decimal sign is a comma, and its 'I' lowers to a
# dotless i. The fuzzers fuzz in the first pass and replay their seeds in the
# second. After each pass the result of every test is printed
# (scripts/test-report.py); a failing test fails the run, and ctest shows the
# output of the shard that ran it. A failed shard runs once more with a leak
# check after each test, so that a leak found at its end names its test.
# usage: run-tests.sh <build folder> [ctest options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"; shift
results="$build/test-results"
rm -rf "$results"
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
pass "${LC_ALL:-${LANG:-C}}" "$@"
LC_ALL=tr_TR.UTF-8 KV_FUZZ_CORPUS_ONLY=1 pass tr_TR.UTF-8 "$@"
exit $status
