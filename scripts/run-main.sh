#!/usr/bin/env bash
# Installs what is needed, builds the plug-in and installs the VST3 bundle for hosts to find.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

bundle="$build/SorvaneReverb_artefacts/Release/VST3/Sorvane Reverb Free Demo.vst3"
target="$HOME/.vst3"
mkdir -p "$target"
rm -rf "$target/Sorvane Reverb Free Demo.vst3"
cp -r "$bundle" "$target/"
echo "Installed the VST3 plug-in: $target/Sorvane Reverb Free Demo.vst3"
