#!/usr/bin/env bash
# Formats the C++ sources of the tree by .clang-format (clang-format 14 or later).
#   scripts/format.sh          rewrites every tracked .cpp, .h and .c file in place
#   scripts/format.sh --check  changes nothing: names the files that differ and fails if any do
# CLANG_FORMAT names another clang-format binary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cf="${CLANG_FORMAT:-clang-format}"
command -v "$cf" >/dev/null || { echo "format: $cf is not installed (apt-get install clang-format)" >&2; exit 1; }
case "${1:-}" in
  --check) args=(--dry-run --Werror) ;;
  "") args=(-i) ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -n 40 -P "$(nproc)" "$cf" --style=file "${args[@]}"
