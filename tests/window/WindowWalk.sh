#!/usr/bin/env bash
# The standalone app's real window driven as a person drives it (the shared walk tool: Xvfb, a
# window manager, xdotool): it opens within a small HiDPI screen, Ctrl+Z undoes a knob turn, a
# menu grows with the window's zoom once, not twice, the display strip closed and opened again
# brings the window back to the same sizes each time, and a tip a click dismisses leaves nothing
# behind.
#   WindowWalk.sh WALK_TOOL STANDALONE WORK_DIR
set -euo pipefail
walk=$1 app=$2 work=$3
[ -x "$walk" ] || { echo "WindowWalk: no walk tool at $walk; skipped"; exit 77; }
rm -rf "$work"; mkdir -p "$work"
fail() { echo "WindowWalk: $*" >&2; exit 1; }
viewSizes=""

# 1. A 2x desktop of 1800 x 1200 pixels: the whole window on the screen.
"$walk" --scale 2 --size 1800x1200 "$work/hidpi" -- "$app" <<'STEPS' >"$work/hidpi.log"
wait 2
geometry
STEPS
read -r w h x y < <(sed -n 's/^window \([0-9]*\)x\([0-9]*\) at \(-\?[0-9]*\),\(-\?[0-9]*\)$/\1 \2 \3 \4/p' "$work/hidpi.log" | tail -1)
[ -n "${w:-}" ] || fail "no window geometry on the 2x desktop"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1800 ] && [ $((y + h)) -le 1200 ] ||
    fail "the window (${w}x${h} at $x,$y) does not fit a 1800x1200 screen"

# 2 and 3, at 1x: the threshold knob turned, Ctrl+Z; the settings menu at 100 %. The editor
# starts 60 pixels down the standalone window (its options and notice bars), 4 in from its side.
"$walk" --size 1920x1200 "$work/keys" -- "$app" <<'STEPS' >"$work/keys.log"
wait 2
shot before
drag 803 255 803 175
wait 1
shot turned
key ctrl+z
wait 1
shot undone
click 1131 86
wait 1
windows
key Escape
STEPS

# The settings menu again with the window at 150 %, on a screen large enough for it.
"$walk" --size 2600x1800 "$work/zoomed" -- "$app" <<'STEPS' >"$work/zoomed.log"
wait 2
resize 1808 1207
wait 1
geometry
click 1694 99
wait 1
windows
key Escape
STEPS
grep -q '^window 1808x' "$work/zoomed.log" || fail "the window did not take the 150 % size: $(grep '^window [0-9]*x' "$work/zoomed.log")"

# A part of shot NAME (its path without -win.png) at GEOMETRY, and how many of its pixels differ
# from the same part of another shot.
part() { convert "$1-win.png" -crop "$2" +repage "$1-part.png"; }
differs() { compare -metric AE -fuzz 2% "$1-part.png" "$2-part.png" null: 2>&1 || true; }
for shot in before turned undone; do part "$work/keys/$shot" 160x160+723+175; done
[ "$(differs "$work/keys/before" "$work/keys/turned")" -gt 200 ] || fail "the drag did not turn the knob"
[ "$(differs "$work/keys/before" "$work/keys/undone")" -lt 50 ] || fail "Ctrl+Z did not undo the knob turn"

# The popup is the one window listed after the click that was not there before; its height at
# 150 % is 1.5 times its height at 100 %.
menuHeight() { awk '/^window [0-9]+: /{ split($3, s, "x"); if (s[2] > 200 && s[1] < 900) print s[2] }' "$1" | tail -1; }
first=$(menuHeight "$work/keys.log") second=$(menuHeight "$work/zoomed.log")
[ -n "$first" ] && [ -n "$second" ] || fail "no settings menu was seen open"
ratio=$(awk -v a="$first" -v b="$second" 'BEGIN { printf "%.2f", b / a }')
awk -v r="$ratio" 'BEGIN { exit !(r >= 1.42 && r <= 1.58) }' ||
    fail "the menu is $first px high at 100 % and $second px at 150 % (x$ratio); it should grow x1.5"
# 4. VIEW clicked ten times at 1x and 2x: every closed window as wide as the open one and one
# height, every open one the size it opened at. The window manager answers each resize late, so a
# passing size the editor took on its way to the new one came back as a resize of the window and
# zoomed it. Each click's size is read twice: a second after it, when the new size may not be there
# yet on a loaded machine (it once was not, 2 s after a click in CI), and 4 s after it, when it
# must be. The early reading may still show the size before the click, never a third one.
late=0
for s in 1 2; do
    {
        echo "wait 2"; echo "geometry"
        for i in 1 2 3 4 5 6 7 8 9 10; do
            echo "click $((1003 * s)) $((86 * s))"; echo "wait 1"; echo "geometry"; echo "wait 2.5"; echo "geometry"
        done
        echo "shot reopened"
    } | "$walk" --scale $s --size $((1920 * s))x$((1300 * s)) "$work/view$s" -- "$app" >"$work/view$s.log"
    sizes=$(sed -n 's/^window \([0-9]*x[0-9]*\) at .*/\1/p' "$work/view$s.log" | tr '\n' ' ')
    set -- $sizes
    [ $# -eq 21 ] || fail "at ${s}x, $# window sizes were seen, not 21: $sizes"
    opened=$1 closed=$3
    [ "$opened" != "$closed" ] || fail "at ${s}x, VIEW did not close the display strip ($opened)"
    [ "${closed%x*}" = "${opened%x*}" ] || fail "at ${s}x, closing the strip changed the zoom: $opened -> $closed"
    before=$opened want=$closed
    shift
    while [ $# -gt 0 ]; do
        [ "$2" = "$want" ] && { [ "$1" = "$want" ] || [ "$1" = "$before" ]; } ||
            fail "at ${s}x, the window went $sizes (read 1 s and 4 s after each click); closed it should be $closed, open $opened each time"
        [ "$1" = "$want" ] || late=$((late + 1))
        before=$want want=$([ "$want" = "$closed" ] && echo "$opened" || echo "$closed")
        shift 2
    done
    viewSizes="$viewSizes ${s}x: $opened / $closed;"
done

# 5. A knob's tip showing, then a click on B: without a compositor the window kept the tip's
# pixels until something else was drawn there. The tip's area must come back as it was.
"$walk" --size 1920x1200 "$work/tip" -- "$app" <<'STEPS' >"$work/tip.log"
move 1100 400
wait 2
shot clean
move 650 250
wait 2.5
shot tip
click 807 86
wait 2
shot after
STEPS
for shot in clean tip after; do part "$work/tip/$shot" 230x60+415+265; done
[ "$(differs "$work/tip/tip" "$work/tip/clean")" -gt 2000 ] || fail "INPUT GAIN's tip did not show"
left=$(differs "$work/tip/after" "$work/tip/clean")
[ "$left" -lt 50 ] || fail "the dismissed tip left $left pixels behind"

echo "WindowWalk: fits at 2x (${w}x${h} at $x,$y), Ctrl+Z undoes, menu ${first} -> ${second} px (x$ratio), VIEW x10 keeps the window open / closed at${viewSizes%;} ($late sizes late at 1 s), a dismissed tip leaves nothing"
