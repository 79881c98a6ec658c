#!/usr/bin/env bash
# Draws the README's pictures into docs/: both editor pages, as the editor snapshot test renders them,
# and the impulse response of Concert Hall L, as sorvane-render --ir draws it. Run it after changing the
# editor, the artwork or the engine, and commit the pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANE_BUILD_DIR:-$root/build}"

"$root/scripts/build.sh" sorvane_tests sorvane-render
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/sorvane_tests" \
    --gtest_filter='EditorSnapshots.EachPageShowsItsPictureUnderItsControls' >/dev/null

mkdir -p "$root/docs"
cp "$build/screenshots/main-page.png" "$root/docs/editor-main-page.png"
cp "$build/screenshots/advanced-page.png" "$root/docs/editor-advanced-page.png"
"$build/sorvane-render" --preset "Concert Hall L" --ir "$root/docs/concert-hall-l-ir.png" --quiet
echo "Wrote docs/editor-main-page.png, docs/editor-advanced-page.png and docs/concert-hall-l-ir.png"
