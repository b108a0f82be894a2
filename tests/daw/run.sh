#!/usr/bin/env bash
# The real-DAW test: Ardour 7, headless on its Dummy backend, loads the built VST3 and LV2 bundles,
# plays a test signal through them at settings made through the host, and exports; the checker
# then wants each export limited and lined up with the input (the host compensating the latency).
# The LV2's controls must show the plug-in's values at load, through an automation pass and in the
# saved session reopened.
#   tests/daw/run.sh VST3_BUNDLE LV2_BUNDLE CHECKER
# KWT7_DAW_KEEP=1 keeps the work folder for a look afterwards.
set -euo pipefail

bundle="${1:?usage: run.sh VST3_BUNDLE LV2_BUNDLE CHECKER}"
lv2_bundle="${2:?usage: run.sh VST3_BUNDLE LV2_BUNDLE CHECKER}"
checker="${3:?usage: run.sh VST3_BUNDLE LV2_BUNDLE CHECKER}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ardour_lib="${ARDOUR_LIB:-/usr/lib/ardour7}"
started=$SECONDS

fail()
{
    echo "daw test: $*" >&2
    exit 1
}

for tool in ardour7-lua ardour7-export; do
    command -v "$tool" >/dev/null || fail "$tool is missing: install Debian's ardour (./dev test does)"
done
[ -x "$ardour_lib/ardour-vst3-scanner" ] || fail "$ardour_lib/ardour-vst3-scanner is missing"
[ -d "$bundle" ] || fail "no VST3 bundle at $bundle"
[ -d "$lv2_bundle" ] || fail "no LV2 bundle at $lv2_bundle"

work="$(mktemp -d)"
if [ -n "${KWT7_DAW_KEEP:-}" ]; then
    trap 'echo "daw test: kept $work"' EXIT
else
    trap 'rm -rf "$work"' EXIT
fi

# A home of its own keeps the user's Ardour settings and plug-in caches untouched; its ~/.vst3 holds
# only this VST3 bundle, and LV2_PATH a folder with only this LV2 bundle.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" LV2_PATH="$work/lv2"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME/.vst3" "$LV2_PATH"
ln -s "$(cd "$bundle" && pwd)" "$HOME/.vst3/"
ln -s "$(cd "$lv2_bundle" && pwd)" "$LV2_PATH/"

# Runs a step up to $1 times, with its output in $work/$2.log; status 124 is a time-out.
attempt()
{
    local tries="$1" name="$2" try status
    shift 2
    for ((try = 1; try <= tries; ++try)); do
        "$@" >"$work/$name.log" 2>&1 && return 0
        status=$?
        echo "daw test: $name failed (try $try of $tries, status $status); its output ends:" >&2
        tail -n 15 "$work/$name.log" >&2
    done
    return 1
}

limit()
{
    timeout --kill-after=10 "$@"
}

# Headless Ardour only reads its plug-in cache, never scans: Ardour's own scanner indexes this
# bundle, as the GUI would, and no other plug-in on the system is known to the session.
attempt 2 scan limit 60 env LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -q "$HOME/.vst3/"*.vst3 ||
    fail "Ardour's VST3 scanner could not index $bundle"

build_session()
{
    rm -rf "$work/session"
    limit 90 ardour7-lua "$here/build-session.lua" "$work/session"
}
attempt 2 session build_session || fail "ardour7-lua could not build the session"

mapfile -t takes < <(sed -n 's/^take //p' "$work/session.log")
[ ${#takes[@]} -eq 2 ] || fail "the session builder named ${#takes[@]} take files, not 2"
"$checker" signal "${takes[0]}" "${takes[1]}" || fail "cannot write the test signal over the take"

# ardour7-export sometimes crashes at exit or hangs, even after writing its file: one export per
# process, each retried, and a file only counts from a run that ended well.
for snapshot in reference limited lv2-limited; do
    export_snapshot()
    {
        rm -f "$work/$snapshot.wav"
        limit 30 ardour7-export -b float -o "$work/$snapshot.wav" "$work/session" "$snapshot" && [ -s "$work/$snapshot.wav" ]
    }
    attempt 4 "export-$snapshot" export_snapshot || fail "ardour7-export could not export the $snapshot snapshot"
done

# The saved session reopened: the LV2's controls show the values it was saved with.
read_session()
{
    limit 60 ardour7-lua "$here/read-session.lua" "$work/session" lv2-limited
}
attempt 2 reopen read_session || fail "ardour7-lua could not reopen the lv2-limited snapshot"
for expected in "Threshold 10" "Input Gain -6" "Time Constant 0" "Mix 100" "DC Threshold 50"; do
    grep -qxF "control $expected" "$work/reopen.log" ||
        fail "reopened, Ardour does not show the LV2's ${expected% *} at ${expected##* }: $(grep '^control' "$work/reopen.log" | tr '\n' ';')"
done

"$checker" verify "$work/reference.wav" "$work/limited.wav" || fail "the VST3's exports are wrong (see above)"
"$checker" verify "$work/reference.wav" "$work/lv2-limited.wav" || fail "the LV2's exports are wrong (see above)"
echo "daw test: passed in $((SECONDS - started)) s"
