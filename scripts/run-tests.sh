#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (under a virtual display, for the
# editor tests); builds the Debian package and checks it with lintian; runs the cross-thread tests again
# in a ThreadSanitizer build; then runs the unit, engine and host tests again in a clang
# AddressSanitizer + UndefinedBehaviorSanitizer build and fuzzes saved states from the committed corpus
# for a bounded time. First of all it checks that every C++ file is laid out as the project's
# .clang-format says. Prints the time each stage takes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"
tsanBuild="${SORVANE_TSAN_BUILD_DIR:-$root/build-tsan}"
asanBuild="${SORVANE_ASAN_BUILD_DIR:-$root/build-asan}"
fuzzSeconds="${SORVANE_FUZZ_SECONDS:-60}"

display=(xvfb-run -a -s "-screen 0 1280x1024x24")

stage() { # <title> <command> [<argument>...]
    local title=$1 start=$SECONDS
    shift
    echo "== $title"
    "$@"
    echo "== $title: $((SECONDS - start)) s"
}

# Every C++ source of the project, as .clang-format lays it out; a file that drifts fails the run, with
# its lines. Outside a git checkout, every C++ file outside the build trees.
formatting() {
    (
        cd "$root"
        if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
            git ls-files -z '*.cpp' '*.h'
        else
            find src tests bench tools -name '*.cpp' -print0 -o -name '*.h' -print0
        fi | xargs -0 clang-format --dry-run --Werror
    )
}

tests() {
    (cd "$build" && "${display[@]}" ctest --output-on-failure -j1)
}

threadSanitizer() {
    cmake -S "$root" -B "$tsanBuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_SANITIZER=thread \
        -DSORVANE_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$tsanBuild" -j"$(nproc)" --target sorvane_tests
    TSAN_OPTIONS="halt_on_error=1" "$tsanBuild/sorvane_tests" --gtest_filter='ThreadSafety*:CutEQHandOver*'
}

addressSanitizerBuild() {
    cmake -S "$root" -B "$asanBuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DSORVANE_SANITIZER=address,undefined -DSORVANE_BUILD_FUZZERS=ON -DSORVANE_BUILD_BENCHMARKS=OFF >/dev/null
    # host_tests brings the VST3 and LV2 bundles it loads; the fuzzer loads the same VST3 bundle.
    cmake --build "$asanBuild" -j"$(nproc)" --target sorvane_tests fv3_tests host_tests state_fuzzer
}

addressSanitizerTests() {
    "${display[@]}" "$asanBuild/sorvane_tests"
    "$asanBuild/tests/dsp/fv3/fv3_tests"
    "${display[@]}" "$asanBuild/host_tests"
}

# The committed corpus is copied, so what the fuzzer adds to it stays out of the repository; an input
# that fails is kept in the build tree, and the fuzzer prints its path.
fuzzSavedStates() {
    local corpus
    corpus="$(mktemp -d)"
    cp "$root"/tests/fuzz/corpus/* "$corpus/"
    mkdir -p "$asanBuild/fuzz-artifacts"
    local status=0
    # An input takes milliseconds; one that takes ten seconds has hung the host.
    "$asanBuild/state_fuzzer" -max_total_time="$fuzzSeconds" -timeout=10 -print_final_stats=1 \
        -dict="$root/tests/fuzz/state.dict" -artifact_prefix="$asanBuild/fuzz-artifacts/" "$corpus" || status=$?
    rm -rf "$corpus"
    return $status
}

stage "Installing packages" "$root/scripts/install-deps.sh" --tests
stage "Formatting (clang-format)" formatting
stage "Building" "$root/scripts/build.sh"
stage "Tests" tests
stage "Debian package, checked by lintian" "$root/scripts/build-package.sh"
stage "Thread-safety tests under ThreadSanitizer" threadSanitizer

# Every sanitizer report fails the run. LeakSanitizer skips the known leaks of third-party code on the
# tests' hosting side, listed with the reason in tests/sanitizers/lsan.supp.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
stage "AddressSanitizer + UndefinedBehaviorSanitizer build (clang)" addressSanitizerBuild
stage "Unit, engine and host tests under AddressSanitizer + UndefinedBehaviorSanitizer" addressSanitizerTests
stage "Saved-state fuzzer, ${fuzzSeconds} s, under AddressSanitizer + UndefinedBehaviorSanitizer" fuzzSavedStates
