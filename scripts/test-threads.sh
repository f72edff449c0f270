#!/usr/bin/env bash
# The thread-checking build: clang with ThreadSanitizer, in build-tsan/, of the
# test programs whose code runs on several threads (the tools and their
# workers, the background drawing of engine/carto, engine/control and
# engine/display, and the engine's geometry), which it then runs,
# printing each program's result and the races reported. No part of the test
# suite's run (scripts/test.sh, CI): a separate, slow check.
# ThreadSanitizer sees only code compiled with it: accesses inside GEOS, GDAL,
# PROJ and Qt (system libraries, not instrumented) are not checked, only ours
# around them; a race on a library object shows only where our code touches
# it. tests/tsan.supp lists what is suppressed, each with its reason.
# usage: test-threads.sh [gtest filter]   (KESTRAVA_TSAN_BUILD: the build folder,
# KESTRAVA_TSAN_JOBS: parallel compile jobs, 3 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/env.sh"
build="${KESTRAVA_TSAN_BUILD:-$root/build-tsan}"
jobs="${KESTRAVA_TSAN_JOBS:-3}"
# OutputKill forks the test program, threads and all, to kill the child: the
# sanitizer cannot follow such a fork (its runtime stops the program). In
# ExportFeaturesWritesEachEndingsFormatTypedOrBrowsed the runtime of clang 14
# fails a check of its own (tsan_rtl.cpp:234) and ends the program.
filter="${1:-*-OutputKill*:*ExportFeaturesWritesEachEndingsFormatTypedOrBrowsed}"
# (Not test_engine_data: a test of it replaces the global operator new, which
# the ThreadSanitizer runtime defines too, and the program cannot link.)
programs=(test_engine_geometry test_display test_carto test_control test_tools)
started=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKV_THREAD_SANITIZE=ON >/dev/null
built=()
summary=()
status=0
for p in "${programs[@]}"; do
  if cmake --build "$build" -j"$jobs" --target "$p"; then
    built+=("$p")
  else
    summary+=("$p: did not build")
    status=1
  fi
done
echo "threads: build done after $((SECONDS - started)) s"
# An allocation too large to make fails as it does without the sanitizer (the
# program leaves a picture far too large unmade) instead of ending the program.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=0:second_deadlock_stack=1:history_size=4:allocator_may_return_null=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen KESTRAVA_SOURCE="$root" KESTRAVA_MODULES="$build/bin"
logs="$build/tsan-logs"
rm -rf "$logs"; mkdir -p "$logs"
for p in "${built[@]}"; do
  exe=$(find "$build/tests" -type f -name "$p" -perm -u+x | head -n1)
  [[ -n "$exe" ]] || { summary+=("$p: not found"); status=1; continue; }
  log="$logs/$p.log"
  start=$SECONDS
  set +e
  # Lines as they come: the sanitizer ends a program with reports without
  # flushing what it had buffered.
  TSAN_OPTIONS="$TSAN_OPTIONS:log_path=$logs/$p.tsan" stdbuf -oL -eL "$exe" --gtest_filter="$filter" >"$log" 2>&1
  rc=$?
  set -e
  races=$(cat "$logs/$p.tsan".* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
  failed=$(grep -c '^\[  FAILED  \]' "$log" || true)
  summary+=("$p: exit $rc, $races reports, $((failed > 0 ? failed - 1 : 0)) failed tests, $((SECONDS - start)) s")
  ((rc == 0 && races == 0)) || status=1
done
echo "threads: summary (logs and reports in $logs)"
printf '  %s\n' "${summary[@]}"
exit $status
