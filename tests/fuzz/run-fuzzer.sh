#!/usr/bin/env bash
# Runs one fuzzer of the checking build: every seed of its corpus, then new
# inputs for the given number of seconds. New inputs stay in the work folder for
# the run only; a failing input is kept there (crash-*, leak-*, timeout-*) and
# named in the log, its bytes too when it is small.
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
# KV_FUZZ_CORPUS_ONLY=1 replays the seeds and makes no new inputs (-runs=0).
if [[ "${KV_FUZZ_CORPUS_ONLY:-0}" != 0 ]]; then limit=(-runs=0); else limit=(-max_total_time="$seconds"); fi
"$fuzzer" -seed="${KESTRAVA_FUZZ_SEED:-1}" "${limit[@]}" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/new" "$corpus" || status=$?
if ((status)); then
  # The log may be all that is kept of a CI run: small inputs are shown in full.
  for f in "$work"/artifacts/*; do
    [[ -f $f ]] || continue
    echo "fuzzer failed on $f" >&2
    (($(stat -c %s "$f") <= 4096)) && { echo "its bytes in Base64:" >&2; base64 -w0 "$f" >&2; echo >&2; }
  done
fi
exit "$status"
