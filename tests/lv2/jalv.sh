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

. "$(dirname "${BASH_SOURCE[0]}")/private-jack.sh"
work="$(mktemp -d)"
cleanup()
{
    stop_private_jack
    rm -rf "$work"
}
trap cleanup EXIT
start_private_jack "$work" "$bundle" kwt7-jalv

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
