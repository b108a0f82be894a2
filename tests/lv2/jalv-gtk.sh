#!/usr/bin/env bash
# The LV2's UI in jalv.gtk3, Debian's GTK LV2 host, on the display the tests run on and a JACK
# server of its own (the dummy driver). jalv.gtk3 starts with threshold's port at 10; the editor must
# open and paint the face with the Threshold knob there; jalv's Init preset (port values set by the
# host) must move the knob; a drag on the knob must reach the host's port, read back from the state
# jalv saves through its File menu; and jalv must quit cleanly through that menu.
#   tests/lv2/jalv-gtk.sh LV2_BUNDLE PLUGIN_URI
# KWT7_LV2_UI_SHOTS=DIR keeps the screenshots there.
set -euo pipefail

bundle="${1:?usage: jalv-gtk.sh LV2_BUNDLE PLUGIN_URI}"
uri="${2:?usage: jalv-gtk.sh LV2_BUNDLE PLUGIN_URI}"

fail()
{
    echo "jalv.gtk3 test: $*" >&2
    exit 1
}

for tool in jalv.gtk3 jackd jack_wait xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (./dev test installs jalv, jackd2, xdotool and imagemagick)"
done
[ -n "${DISPLAY:-}" ] || fail "there is no display (./dev test provides one)"

. "$(dirname "${BASH_SOURCE[0]}")/private-jack.sh"
work="$(mktemp -d)"
jalv_pid=
# jalv's own exit status, killed, is not the test's.
cleanup()
{
    [ -z "$jalv_pid" ] || { kill "$jalv_pid" && wait "$jalv_pid"; } 2>/dev/null || true
    stop_private_jack
    rm -rf "$work"
}
trap cleanup EXIT
start_private_jack "$work" "$bundle" kwt7-jalv-gtk

# jalv saves its state into a folder named in its own working folder.
(cd "$work" && exec jalv.gtk3 -c threshold=10 "$uri") >"$work/jalv.log" 2>&1 &
jalv_pid=$!

top=
for _ in $(seq 40); do
    top="$(xdotool search --name '^KW-T7 Tube Bus Limiter$' 2>/dev/null | head -n 1 || true)"
    [ -n "$top" ] && break
    sleep 0.5
done
[ -n "$top" ] || { cat "$work/jalv.log" >&2; fail "jalv.gtk3 shows no window"; }
sleep 3

# The editor's own window is the innermost one under jalv's; the Threshold knob's centre sits at
# (798, 194) in it at the editor's first size (the face layout's).
editor="$(xwininfo -tree -id "$top" | awk '/^ +0x/ { match($0, /^ +/); if (RLENGTH > depth) { depth = RLENGTH; id = $1 } } END { print id }')"
read -r editor_x editor_y < <(xwininfo -id "$editor" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
read -r editor_w editor_h < <(xwininfo -id "$editor" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
top_x="$(xwininfo -id "$top" | awk '/Absolute upper-left X/ { print $NF }')"
top_y="$(xwininfo -id "$top" | awk '/Absolute upper-left Y/ { print $NF }')"
knob_x=$((editor_x + 798)) knob_y=$((editor_y + 194))

shot()
{
    import -window root "$work/$1.png"
    [ -z "${KWT7_LV2_UI_SHOTS:-}" ] || { mkdir -p "$KWT7_LV2_UI_SHOTS" && cp "$work/$1.png" "$KWT7_LV2_UI_SHOTS/"; }
}
# The knob's square, as text pixels, for comparing.
knob()
{
    convert "$work/$1.png" -crop "100x100+$((knob_x - 50))+$((knob_y - 50))" -depth 8 txt:- | tail -n +2 | md5sum
}
spread()
{
    convert "$work/$1.png" -crop "${editor_w}x${editor_h}+${editor_x}+${editor_y}" -colorspace gray -format '%[fx:standard_deviation]' info:
}

shot opened
[ "$editor_w" -ge 600 ] && [ "$editor_h" -ge 400 ] || fail "the editor's window is ${editor_w}x${editor_h}"
awk -v s="$(spread opened)" 'BEGIN { exit !(s > 0.05) }' || fail "the editor's window is not painted"

# The host sets the ports: jalv's Presets menu (Save, Delete, then the presets), the factory
# program, Threshold 0.
xdotool mousemove $((top_x + 70)) $((top_y + 12)) click 1
sleep 1
xdotool key Down Down Down Return
sleep 2
shot preset
[ "$(knob opened)" != "$(knob preset)" ] || fail "the Threshold knob did not move when jalv loaded the preset"

# A drag up on the knob, as a user turns it.
xdotool mousemove "$knob_x" "$knob_y" mousedown 1
for dy in 10 30 60 90 120; do
    xdotool mousemove "$knob_x" $((knob_y - dy))
    sleep 0.1
done
xdotool mouseup 1
sleep 1
shot dragged
[ "$(knob preset)" != "$(knob dragged)" ] || fail "the Threshold knob did not turn under the drag"

# jalv's File menu, Save: its dialog takes a folder name.
xdotool mousemove $((top_x + 18)) $((top_y + 12)) click 1
sleep 1
xdotool key Down Return
sleep 2
xdotool type --delay 20 saved
sleep 0.5
xdotool key Return
sleep 2
[ -f "$work/saved/state.ttl" ] || xdotool key Return
for _ in $(seq 20); do
    [ -f "$work/saved/state.ttl" ] && break
    sleep 0.5
done
[ -f "$work/saved/state.ttl" ] || fail "jalv saved no state"
threshold="$(awk '/lv2:symbol "threshold"/ { getline; print $2 }' "$work/saved/state.ttl")"
awk -v t="$threshold" 'BEGIN { exit !(t > 1 && t <= 10) }' ||
    fail "after the drag jalv holds threshold at ${threshold:-nothing}, not a value raised from 0"
# File, Quit: the UI and then the plug-in are torn down as jalv closes.
xdotool mousemove $((top_x + 18)) $((top_y + 12)) click 1
sleep 1
xdotool key Down Down Return
for _ in $(seq 20); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$jalv_pid" 2>/dev/null && fail "jalv.gtk3 did not quit"
status=0
wait "$jalv_pid" || status=$?
jalv_pid=
[ "$status" = 0 ] || { cat "$work/jalv.log" >&2; fail "jalv.gtk3 quit with status $status"; }
echo "jalv.gtk3 test: passed (threshold $threshold after the drag)"
