#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
. "$root/scripts/env.sh"
build="${KESTRAVA_BUILD:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
# The program switches to the user's locale: the same build runs again under
# one whose decimal sign is a comma, so stored numbers must not follow it.
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || { echo "test: the de_DE.UTF-8 locale is missing (scripts/setup.sh makes it)" >&2; exit 1; }
LC_ALL=de_DE.UTF-8 ctest --output-on-failure -j"$(nproc)" --timeout 600
# Then the same tests under the sanitizers, and the fuzzers (KESTRAVA_SANITIZE=0 skips them).
if [[ "${KESTRAVA_SANITIZE:-1}" != 0 ]]; then
  "$root/scripts/test-sanitizers.sh"
fi
