#!/usr/bin/env bash
# jalv's console, a real LV2 host, on a JACK server with the dummy driver: the built bundle loads, a
# parameter set from jalv's command line (-c symbol=value) lands on its control port, jalv lists every
# parameter with its value, and choosing a hall preset sets the hall and its values.
#   jalv-console.sh <bundle dir> <plug-in URI>
set -euo pipefail
bundle="$1"
uri="$2"

work="$(mktemp -d)"
server="sorvane-jalv-$$"
cleanup() {
    kill "${jackPid:-}" 2>/dev/null || true
    wait "${jackPid:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Only the built bundle and LV2's own specifications: never an installed copy in ~/.lv2.
export HOME="$work" LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" JACK_DEFAULT_SERVER="$server"
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackPid=$!
for _ in $(seq 50); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done

{
    sleep 1
    echo "presets" # jalv reads the presets' values when it lists them
    sleep 0.5
    echo "preset $uri:preset-cathedral-l"
    sleep 1
    echo "controls"
    sleep 1
} | timeout 30 jalv -c decay=5 -c mix=35 "$uri" >"$work/jalv.out" 2>&1 || true

fail() {
    echo "jalv-console: $1" >&2
    cat "$work/jalv.out" >&2
    exit 1
}

# jalv lists the controls once when it starts, with the values given on its command line.
first="$(sed -n '/^verbAlgo = /,/^pageNum = /p' "$work/jalv.out" | sed '/^pageNum = /q')"
[ "$(grep -c ' = ' <<<"$first")" -eq 38 ] || fail "jalv did not list the 38 parameters"
grep -qx 'decay = 5.000000' <<<"$first" || fail "-c decay=5 did not land"
grep -qx 'mix = 35.000000' <<<"$first" || fail "-c mix=35 did not land"
grep -qx 'verbAlgo = 2.000000' <<<"$first" || fail "the hall is not the default one"

# After the preset: Cathedral L (item 20) with its decay on the host's control.
after="$(sed -n '/preset-cathedral-l/,$p' "$work/jalv.out" | sed -n '/verbAlgo = /,$p')"
grep -q 'verbAlgo = 20.000000' <<<"$after" || fail "the preset did not choose Cathedral L"
grep -q 'decay = 6.8' <<<"$after" || fail "the preset did not set the hall's decay"
echo "jalv-console: jalv set, listed and took a preset as expected"
