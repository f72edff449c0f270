#!/usr/bin/env bash
# Sets up, builds and starts Kestrava on its bundled sample document.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
. "$root/scripts/env.sh"
build="${KESTRAVA_BUILD:-$root/build}"
"$root/scripts/configure.sh" "$build"
cmake --build "$build" -j"$(nproc)" --target Kestrava kvmakesample kvregsvr kv_extension_sample
# The extensions built in the tree are registered for the user, as installed ones are.
KESTRAVA_BUILD="$build" "$root/scripts/install-extensions.sh" >/dev/null
data="$KESTRAVA_DATA"
sample="$data/samples/sample.kvd"
# The sample document is written from the sample data beside it, again whenever
# the program that writes it is newer (its format may have moved on).
if [ ! -f "$sample" ] || [ "$build/document/kvmakesample" -nt "$sample" ]; then
  "$build/document/kvmakesample" "$sample" >/dev/null
fi
if [ "$#" -gt 0 ]; then exec "$build/bin/Kestrava" "$@"; fi
exec "$build/bin/Kestrava" "$sample"
