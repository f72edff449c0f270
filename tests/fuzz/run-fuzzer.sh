#!/usr/bin/env bash
# Runs one fuzzer of the checking build: every seed of its corpus, then new
# inputs for the given number of seconds. New inputs stay in the work folder for
# the run only; a crashing input is kept there as crash-* and named in the log.
# The seed is fixed (KESTRAVA_FUZZ_SEED, 1) so that a test run is repeatable:
# a slower machine explores a prefix of the same inputs. 0 picks a random seed
# for exploring longer by hand.
# usage: run-fuzzer.sh <fuzzer> <corpus folder> <work folder> <seconds>
set -euo pipefail
fuzzer=$1 corpus=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
cd "$work"
status=0
"$fuzzer" -seed="${KESTRAVA_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/new" "$corpus" || status=$?
if ((status)); then
  echo "fuzzer failed; the input that shows it:" >&2
  ls -1 "$work/artifacts" >&2 || true
fi
exit "$status"
