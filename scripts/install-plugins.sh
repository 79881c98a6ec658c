#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles to ~/.vst3 and ~/.lv2, where Linux hosts look for them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"
artefacts="$build/SorvaneReverb_artefacts/Release"
name="Sorvane Reverb Free Demo"

install_bundle() { # <bundle> <folder>
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -r "$1" "$2/"
    echo "Installed $2/$(basename "$1")"
}

install_bundle "$artefacts/VST3/$name.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/$name.lv2" "$HOME/.lv2"
echo "The Standalone application needs no installing: $artefacts/Standalone/$name"
