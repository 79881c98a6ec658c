#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the tools need. The LV2 SDK and the lilv
# sources behind JUCE's LV2 hosting come with juce-modules-source; the Standalone format's ALSA headers
# are among its dependencies. patch applies patches/juce/ to JUCE's wrappers at configure time; clang,
# its sanitizer and libFuzzer runtimes and llvm-symbolizer (in llvm, for readable reports) serve the
# sanitizer and fuzzing pass of the tests. Dragonfly Hall Reverb is the peer sorvane-peer-bench
# measures against; linux-perf profiles. lv2-dev brings lv2_validate, which checks the LV2 bundle's
# metadata with sordi's sord_validate; lintian checks the Debian package. libjack-jackd2-dev gives the
# Standalone's JACK support its headers; jackd2's server (on its dummy driver) lets a test play through
# the Standalone on JACK, and jalv (with liblilv-dev) hosts the LV2 bundle in the tests as Linux hosts do.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git patch
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev
    clang-format
    clang libclang-rt-14-dev llvm
    dragonfly-reverb-lv2 linux-perf
    libjack-jackd2-dev jackd2 lv2-dev sordi lintian
    liblilv-dev jalv
)

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# No questions (jackd2 asks about real-time priority): through env, since sudo drops the environment.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
$sudo "${apt[@]}" update -qq
$sudo "${apt[@]}" install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "Debian packages are in place."
