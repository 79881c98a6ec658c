#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs: by default only what building the plug-in and its
# tools and running them takes (the main job); with --tests also what the tests, the benchmarks and the
# checks take.
#
# Building: JUCE 7.0.5 (juce-modules-source, which brings the LV2 SDK, the ALSA headers and the rest of
# JUCE's build dependencies; juce-tools) with the system FLAC and Ogg Vorbis libraries Debian's JUCE links,
# patch (which applies patches/juce/ to JUCE's wrappers at configure time) and the JACK headers for the
# Standalone's JACK support.
#
# Testing: GoogleTest and Google Benchmark; Xvfb for the editor tests; clang-format for the layout check;
# clang with its sanitizer and libFuzzer runtimes and llvm-symbolizer (in llvm, for readable reports);
# Dragonfly Hall Reverb, the peer sorvane-peer-bench measures against, and linux-perf to profile; lv2-dev
# and sordi for lv2_validate; lintian for the Debian package; jackd2's server (on its dummy driver) to
# play through the Standalone on JACK, and jalv with liblilv-dev to host the LV2 bundle as Linux hosts do.
set -euo pipefail

packages=(
    build-essential cmake pkg-config patch
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev
    libjack-jackd2-dev
)
testPackages=(
    git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev
    clang-format
    clang libclang-rt-14-dev llvm
    dragonfly-reverb-lv2 linux-perf
    jackd2 lv2-dev sordi lintian
    liblilv-dev jalv
)

case "${1:-}" in
    "") ;;
    --tests) packages+=("${testPackages[@]}") ;;
    *)
        echo "usage: $0 [--tests]" >&2
        exit 2
        ;;
esac

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# No questions (jackd2 asks about real-time priority): through env, since sudo drops the environment.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
$sudo "${apt[@]}" update -qq
$sudo "${apt[@]}" install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "Debian packages are in place."
