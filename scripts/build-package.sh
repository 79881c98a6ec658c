#!/usr/bin/env bash
# Builds the Debian package and a .tar.gz of the same files into build/packages/ (Release), then checks
# the package with lintian, which fails the script on an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sorvane-product
(cd "$build" && cpack -C Release >/dev/null)
deb="$(ls "$build"/packages/*.deb)"
lintian --fail-on error "$deb"
echo "Built $deb and $(ls "$build"/packages/*.tar.gz)"
