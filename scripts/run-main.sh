#!/usr/bin/env bash
# Installs what is needed, builds, installs the VST3 and LV2 bundles for hosts to find, and renders a
# short demo phrase through the installed plug-in ("Concert Hall L") into out/: the dry phrase, the
# reverberated phrase and a picture of the hall's impulse response.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"
out="$root/out"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --product
"$root/scripts/install-plugins.sh"

mkdir -p "$out"
"$build/sorvane-demo-phrase" "$out/demo-dry.wav"
echo "Rendering the demo phrase through Concert Hall L (RT60 per octave band, seconds):"
"$build/sorvane-render" --plugin "$HOME/.vst3/Sorvane Reverb Free Demo.vst3" --preset "Concert Hall L" \
    --ir "$out/concert-hall-l-ir.png" --ir-report "$out/demo-dry.wav" "$out/demo-wet.wav"

echo "Wrote:"
echo "  $out/demo-dry.wav             the dry phrase: Karplus-Strong plucks and a snare hit"
echo "  $out/demo-wet.wav             the same through Concert Hall L, with its tail"
echo "  $out/concert-hall-l-ir.png    the hall's impulse response and decay per octave band"
