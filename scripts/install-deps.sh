#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the tools need. The LV2 SDK and the lilv
# sources behind JUCE's LV2 hosting come with juce-modules-source; the Standalone format's ALSA headers
# are among its dependencies.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev
    clang-format
)

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "Debian packages are in place."
