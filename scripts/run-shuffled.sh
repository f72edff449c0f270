#!/usr/bin/env bash
# Runs every test program of a build once, all its tests in one process in an
# order gtest shuffles with a seed: a test that passes only after another, or
# fails only after one (a message, a setting, an open document or a global
# left behind), shows here, where the shards of the usual run keep one order.
# The tests run ALONE stay out (they are known to leave state behind). The run
# goes through run-tests.sh: the same locales, environment and report. The seed
# is printed at the start and at the end; the same seed gives the same orders.
# Not part of CI (it runs every program whole, without the shards' spread).
# usage: run-shuffled.sh <build folder> [seed] [ctest options...]
#   seed: 1 to 99999, random when not given
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1; shift
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seed=$1; shift
else
  seed=$((RANDOM % 99999 + 1))
fi
echo "shuffled: seed $seed (again: scripts/run-shuffled.sh $build $seed)"
status=0
GTEST_RANDOM_SEED=$seed "$root/scripts/run-tests.sh" "$build" -C Shuffled -L '^shuffled$' "$@" || status=$?
echo "shuffled: seed $seed, $( ((status)) && echo failed || echo passed)"
exit $status
