#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (under a virtual display, for the
# editor tests), then runs the cross-thread tests again in a ThreadSanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"
tsanBuild="${SORVANE_TSAN_BUILD_DIR:-$root/build-tsan}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j1)

echo "Thread-safety tests under ThreadSanitizer:"
cmake -S "$root" -B "$tsanBuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_SANITIZER=thread \
    -DSORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tsanBuild" -j"$(nproc)" --target sorvane_tests
TSAN_OPTIONS="halt_on_error=1" "$tsanBuild/sorvane_tests" --gtest_filter='ThreadSafety*:CutEQHandOver*'
