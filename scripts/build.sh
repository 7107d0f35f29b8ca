#!/usr/bin/env bash
# Configures and builds into build/ (or build-<variant>/ for a sanitizer build).
# usage: scripts/build.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DVELTRANO_SANITIZE=ON -DVELTRANO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
# CI sets VELTRANO_WERROR=1 so that a new warning fails the run.
[ "${VELTRANO_WERROR:-}" = 1 ] && flags+=(-DVELTRANO_WERROR=ON)
# A compiler cache, where the machine has one, serves rebuilds in fresh clones.
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$dir"
