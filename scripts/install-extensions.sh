#!/usr/bin/env bash
# Registers the extensions built in the tree for the current user (as their
# installers would), so the program loads them with every document.
# Usage: scripts/install-extensions.sh [-u]   (-u removes the registration)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/env.sh"
build="${KESTRAVA_BUILD:-$root/build}"
cmake --build "$build" --target kvregsvr kv_extension_sample >/dev/null
for library in "$build"/extensions/*.so; do
  "$build/bin/kvregsvr" "$@" "$library"
done
