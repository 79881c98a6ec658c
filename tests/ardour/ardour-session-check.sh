#!/usr/bin/env bash
# The LV2 plug-in in Ardour 7.3, headless: a fresh instance shows the defaults, Algorithm offers the
# 24 halls, a hall preset sets the host's controls, and a saved session reopens with every value and the
# same sound (exported by ardour7-export from the saved session, before and after a reopen and save).
# Needs Debian's ardour.
#   ardour-session-check.sh <bundle dir>
set -euo pipefail
bundle="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export HOME="$work/home" LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
mkdir -p "$HOME"


# Ardour's headless tools now and then crash while closing a session, after their work is done; such a
# run is tried again, up to three times. A failed check exits 1 and is not retried.
again() {
    local status
    for _ in 1 2 3; do
        status=0
        "$@" || status=$?
        [ "$status" -lt 128 ] && return "$status"
        echo "ardour-session-check: $1 crashed (status $status), trying again" >&2
    done
    return "$status"
}

createSession() { # [environment]
    rm -rf "$SESSION_DIR"
    env PHASE=create "$@" ardour7-lua "$here/session.lua"
}

# A session: a hall preset, Mix 40 %, saved, exported, reopened, saved again and exported again.
session() { # <name> [environment for the create phase]
    local name="$1"
    shift
    export SESSION_DIR="$work/$name" SESSION_NAME="$name" VALUES_FILE="$work/$name.txt"
    again createSession "$@"
    # ardour7-lua offers no way to set the session range, which the export renders: the two-second range
    # the script marked becomes it.
    sed -i 's/name="range1" \(.*\) flags="IsRangeMarker"/name="session" \1 flags="IsSessionRange"/' \
        "$SESSION_DIR/$SESSION_NAME.ardour"
    again ardour7-export -b float -o "$work/$name-saved.wav" "$SESSION_DIR" "$SESSION_NAME" >/dev/null
    again env PHASE=reopen ardour7-lua "$here/session.lua"
    again ardour7-export -b float -o "$work/$name-reopened.wav" "$SESSION_DIR" "$SESSION_NAME" >/dev/null
}

# Cathedral L from the preset menu; then Cathedral L with Vocal Hall M (item 13) chosen from the host's
# Algorithm control, leaving the host's other controls on Cathedral L's values; then Vocal Hall M from the
# preset menu, which the second must sound like: the saved state, not the stale controls, decides.
session cathedral
session stale HALL_BY_CONTROL=13
session vocal PRESET="Vocal Hall M"

python3 - "$work" <<'PY'
import struct, sys
def samples(path):
    data = open(path, "rb").read()
    at = data.index(b"data") + 8
    size = struct.unpack("<I", data[at - 4:at])[0]
    return struct.unpack("<%df" % (size // 4), data[at:at + size // 4 * 4])
def same(a, b, what):
    assert len(a) == len(b), what + ": the exports differ in length"
    difference = max(abs(x - y) for x, y in zip(a, b))
    print("ok: %s: %d samples, largest difference %.3g" % (what, len(a), difference))
    assert a == b, what + ": the sounds differ"
work = sys.argv[1]
for name in ("cathedral", "stale", "vocal"):
    saved = samples("%s/%s-saved.wav" % (work, name))
    peak = max(abs(s) for s in saved)
    assert peak > 1e-3 and all(s == s for s in saved), name + ": the export is silent or not finite"
    same(saved, samples("%s/%s-reopened.wav" % (work, name)), name + " reopened")
same(samples(work + "/stale-saved.wav"), samples(work + "/vocal-saved.wav"), "a hall chosen by the host's control")
PY
echo "ardour-session-check: all checks passed"
