#!/usr/bin/env bash
# Configures the ordinary build of the program (clang, optimised, with line
# tables for debugging) in the folder given, build/ by default. Extra arguments
# go to cmake, e.g. -DKV_UNITY=OFF to compile file by file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"; shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "$@" >/dev/null
