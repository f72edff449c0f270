#!/usr/bin/env bash
# Runs the tests of a build twice: in the environment's locale, then under a
# decimal-comma locale (the program follows the user's locale; stored numbers
# must not). The fuzzers run in the first pass only. After each pass the result
# of every test is printed (scripts/test-report.py); a failing test fails the
# run, and ctest shows the output of the shard that ran it.
# usage: run-tests.sh <build folder> [ctest options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1; shift
results="$build/test-results"
rm -rf "$results"
status=0
pass() {
  local name=$1; shift
  mkdir -p "$results/$name"
  local start=$SECONDS
  (cd "$build" && KV_TEST_RESULTS="$results/$name" ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@") || status=1
  python3 "$root/scripts/test-report.py" "$results/$name" "tests ($name)" || status=1
  echo "test: pass '$name' took $((SECONDS - start)) s"
}
pass "${LC_ALL:-${LANG:-C}}" "$@"
LC_ALL=de_DE.UTF-8 pass de_DE.UTF-8 -LE fuzz "$@"
exit $status
