#!/usr/bin/env bash
# Sets up, builds and runs every test: what CI runs (.ci/run).
#
# One build runs the tests: clang with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test-sanitizers.sh, in build-sanitize/). Every test runs there under Turkish,
# whose decimal sign is a comma and whose 'I' lowers to a dotless i (stored numbers,
# names and keywords must not follow it; KESTRAVA_TEST_LOCALES adds other locales,
# scripts/run-tests.sh), and every fuzzer runs over its seed corpus and then fuzzes for KESTRAVA_FUZZ_SECONDS (10)
# seconds. The program itself is built with the same clang (scripts/run.sh), so no second
# compiler's build is needed; the README's Development part gives the measured times and
# how to reproduce them.
#
# KESTRAVA_SANITIZE=0 runs the tests in the ordinary optimised build instead (build/,
# fuzzers over their corpora only): the program as users run it, without
# the sanitizers' checks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
. "$root/scripts/env.sh"
started=$SECONDS
for l in tr_TR de_DE; do
  locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8\$" || { echo "test: the $l.UTF-8 locale is missing (scripts/setup.sh makes it)" >&2; exit 1; }
done
if [[ "${KESTRAVA_SANITIZE:-1}" != 0 ]]; then
  "$root/scripts/test-sanitizers.sh"
else
  build="${KESTRAVA_BUILD:-$root/build}"
  "$root/scripts/configure.sh" "$build"
  cmake --build "$build" -j"$(nproc)"
  echo "test: build done after $((SECONDS - started)) s"
  "$root/scripts/run-tests.sh" "$build"
fi
echo "test: all passed in $((SECONDS - started)) s"
