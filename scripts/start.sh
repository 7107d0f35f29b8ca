#!/usr/bin/env bash
# Builds Veltrano and starts it; arguments are project files to open.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/veltrano "$@"
