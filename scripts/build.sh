#!/usr/bin/env bash
# Configures and builds into build/ (Release). With --product, only what the main job uses (the
# sorvane-product target: the plug-in formats, sorvane-render and the demo phrase), configured without the
# tests and benchmarks, whose packages the main job does not install; otherwise everything, or only the
# targets given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"

withTests=ON
targets=("$@")
if [ "${1:-}" = "--product" ]; then
    withTests=OFF
    targets=(sorvane-product)
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSORVANE_BUILD_TESTS="$withTests" \
    -DSORVANE_BUILD_BENCHMARKS="$withTests" >/dev/null
cmake --build "$build" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"}
