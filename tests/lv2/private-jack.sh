# Sourced by the jalv tests: a JACK server of the test's own (the dummy driver: no sound card, no
# real-time rights needed), and a home and LV2 path in WORK that hold only the bundle.
#   start_private_jack WORK BUNDLE SERVER_NAME   (sets jack_pid; `fail` is the caller's)
#   stop_private_jack
jack_pid=

start_private_jack()
{
    local work="$1" bundle="$2"
    export JACK_DEFAULT_SERVER="$3-$$" HOME="$work/home" LV2_PATH="$work/lv2" JACK_NO_AUDIO_RESERVATION=1
    mkdir -p "$HOME" "$LV2_PATH"
    ln -s "$(cd "$bundle" && pwd)" "$LV2_PATH/"
    jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    jack_wait --wait --timeout 20 >/dev/null || { cat "$work/jackd.log" >&2; fail "the JACK server did not start"; }
}

# The server's own exit status, killed, is not the test's.
stop_private_jack()
{
    [ -z "$jack_pid" ] || { kill "$jack_pid" && wait "$jack_pid"; } 2>/dev/null || true
    jack_pid=
}
