#!/usr/bin/env bash
# The checking build: clang with AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer, in build-sanitize/. Runs the whole test suite under both sanitizers,
# under Turkish (a decimal comma and a dotless i; scripts/run-tests.sh),
# and every fuzzer of tests/fuzz over its seed corpus and then for
# KESTRAVA_FUZZ_SECONDS (10) each.
# scripts/test.sh calls it; setup.sh installs clang.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/env.sh"
build="${KESTRAVA_SANITIZE_BUILD:-$root/build-sanitize}"
started=$SECONDS
# Batches of 32 sources rather than 16: each batch reads the Qt, GDAL and standard
# headers and emits the same inline code once, which the instrumented build pays
# dearly for (the engine's data and the application modules took 22 % less
# processor time to compile; 64 gave nothing more). Builds made for editing keep
# the smaller batches, which recompile sooner after a change.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKV_UNITY_BATCH=32 \
  -DKV_SANITIZE=ON -DKV_FUZZ_SECONDS="${KESTRAVA_FUZZ_SECONDS:-10}" >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "test: sanitizer build done after $((SECONDS - started)) s"
# Leaks count as findings too; reports name files and lines. An allocation
# too large to make fails as it does without the sanitizer (the program
# handles it: a picture far too large is left unmade) instead of ending the test.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Qt's own per-thread font caches are not ours to free (tests/lsan.supp says which).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}"
"$root/scripts/run-tests.sh" "$build"
