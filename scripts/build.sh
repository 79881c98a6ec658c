#!/usr/bin/env bash
# Configures and builds into build/ (Release): everything, or only the targets given (the main job builds
# sorvane-product: the plug-in formats, sorvane-render and the demo phrase, no tests or benchmarks).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "$#" -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
else
    cmake --build "$build" -j"$(nproc)"
fi
