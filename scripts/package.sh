#!/usr/bin/env bash
# Builds the Debian package of Veltrano into build-package/ with CPack:
# program, CLI, templates, user guide, icon, desktop entry and .Vlt file type.
# usage: scripts/package.sh            -> build-package/veltrano_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
  # Objects compiled for build/ serve here too (the debug paths are stripped).
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DVELTRANO_TESTS=OFF -DVELTRANO_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build-package
(cd build-package && cpack -G DEB)
ls -1 build-package/*.deb
