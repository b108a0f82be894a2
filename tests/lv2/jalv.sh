#!/usr/bin/env bash
# jalv, Debian's console LV2 host, runs the built LV2 bundle on a JACK server of its own (the dummy
# driver: no sound card, no real-time rights needed): every parameter's control shows its default,
# one set through jalv's console reads back, and the meters reach the host.
#   tests/lv2/jalv.sh LV2_BUNDLE PLUGIN_URI
set -euo pipefail

bundle="${1:?usage: jalv.sh LV2_BUNDLE PLUGIN_URI}"
uri="${2:?usage: jalv.sh LV2_BUNDLE PLUGIN_URI}"

fail()
{
    echo "jalv test: $*" >&2
    exit 1
}

for tool in jalv jackd jack_wait; do
    command -v "$tool" >/dev/null || fail "$tool is missing: install Debian's jalv and jackd2 (./dev test does)"
done

work="$(mktemp -d)"
jack_pid=
# The server's own exit status, killed, is not the test's.
cleanup()
{
    [ -z "$jack_pid" ] || { kill "$jack_pid" && wait "$jack_pid"; } 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A server of its own name, and a home and LV2 path that hold only this bundle.
export JACK_DEFAULT_SERVER="kwt7-jalv-$$" HOME="$work/home" LV2_PATH="$work/lv2" JACK_NO_AUDIO_RESERVATION=1
mkdir -p "$HOME" "$LV2_PATH"
ln -s "$(cd "$bundle" && pwd)" "$LV2_PATH/"

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
jack_wait --wait --timeout 20 >/dev/null || { cat "$work/jackd.log" >&2; fail "the JACK server did not start"; }

# Commands arrive while the plug-in runs; jalv stops at the end of its input.
{
    sleep 1
    echo "set threshold 7.5"
    sleep 1
    echo "controls"
    echo "monitors"
    sleep 1
} | timeout --kill-after=5 30 jalv -n kwt7-jalv "$uri" >"$work/jalv.log" 2>&1 || true

expect()
{
    grep -qE "$1" "$work/jalv.log" || { cat "$work/jalv.log" >&2; fail "$2"; }
}
expect '^inputGain = -6\.0+$' "inputGain does not start at its default, -6"
expect '^dcThreshold = 50\.0+$' "dcThreshold does not start at its default, 50"
expect '^threshold = 7\.50*$' "threshold does not read back as 7.5"
expect 'gainReduction = ' "the gain reduction meter does not reach jalv"
echo "jalv test: passed"
