#!/usr/bin/env bash
# Scripted checks of the X11 backend on a private X server: starts its own
# Xvfb (and openbox for the window-manager cases), drives the demo with
# xdotool and signals, reads pixels back with ImageMagick, and ends with a
# "N passed, N failed" line.
#   tools/x11demo/check.sh [build-dir]      (default: build-x11demo)
# Needs xvfb, openbox, xdotool and imagemagick.
set -u
build=${1:-build-x11demo}
demo=$build/x11demo
work=$(mktemp -d)
passed=0
failed=0
pids=()

ok() { passed=$((passed + 1)); echo "ok   - $1"; }
bad() { failed=$((failed + 1)); echo "FAIL - $1"; }
expect() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

# Starts an Xvfb on a free display number; prints its process id and the
# display number (the caller records the id for the cleanup).
start_xvfb() {
    local fifo=$work/displayfd.$RANDOM
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    echo "$! $(head -n1 <"$fifo")"
}

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

read -r xvfb display < <(start_xvfb)
pids+=("$xvfb")
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$build/x11unitcheck" >"$work/unit.log"
expect "pure checks (ellipse rows, key mapping): $(tail -n1 "$work/unit.log")" "grep -q ' 0 failed' '$work/unit.log'"

# Lamp outline pixels: a 113 px circle in (24,16)-(137,129).
"$demo" >"$work/demo.log" 2>&1 &
app=$!
sleep 1.5
wid=$(xdotool search --name x11demo | head -n1)
import -window "$wid" "$work/shot.png"
pixel() { convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n1 | grep -o '#[0-9A-F]\{6\}'; }
for spot in "24 72 #000000" "23 72 #F0F0F0" "136 72 #000000" "137 72 #F0F0F0" \
            "80 16 #000000" "80 15 #F0F0F0" "80 128 #000000" "80 129 #F0F0F0"; do
    set -- $spot
    expect "pixel ($1,$2) is $3" "[ \"$(pixel "$1" "$2")\" = '$3' ]"
done

# Escape reaches the library as a key and closes nothing.
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
xdotool key Escape
sleep 0.5
expect "Escape is a key press" "grep -q '^keyDown Escape' '$work/demo.log'"
expect "Escape leaves the window open" "! grep -q closeRequested '$work/demo.log' && kill -0 $app"

# The window manager's close asks the library, which quits.
xdotool key alt+F4
wait "$app"
status=$?
expect "Alt+F4 reaches closeRequested" "grep -q '^closeRequested' '$work/demo.log'"
expect "closing ends with status 0" "[ $status -eq 0 ]"

for sig in TERM HUP; do
    "$demo" >"$work/sig.log" 2>&1 &
    app=$!
    sleep 1
    kill -$sig $app
    wait $app
    status=$?
    expect "SIG$sig makes runLoop return, status 0" "[ $status -eq 0 ] && grep -q 'runLoop returned' '$work/sig.log'"
done

"$demo" --ticks 20 >"$work/ticks.log" 2>&1
# Drift-free: each tick lands on the start + k*100 ms grid. The phase, not
# the count, is checked, so that a scheduling hiccup on a busy machine (which
# merges missed ticks into one, as it should) does not fail the check.
on_grid=$(awk '/^tick [0-9]/ { p = $4 % 100; if (p < 15 || p > 95) n++ } END { print n + 0 }' "$work/ticks.log")
expect "ticks on the start + k*100 ms grid ($on_grid of 20)" "[ $on_grid -ge 18 ]"

"$demo" --ticks 8 --stall >"$work/stall.log" 2>&1
expect "a stalled loop gets one tick, not a burst" \
    "[ \$(grep -c '^tick [0-9]' '$work/stall.log') -eq 8 ] && awk '/^tick 4 /{exit !(\$4 > 640)} /^tick 5 /{exit !(\$4 < 720)}' '$work/stall.log'"

"$demo" --self-destroy >"$work/self.log" 2>&1
expect "no tick after a timer is destroyed in a tick" "grep -q 'selfB ticks: 0' '$work/self.log'"

"$demo" --emfile >"$work/emfile.log" 2>&1
expect "startTimer returns null without descriptors" "grep -q 'returned null' '$work/emfile.log' && grep -q 'startTimer works' '$work/emfile.log'"

"$demo" --throw >"$work/throw.log" 2>&1
status=$?
expect "an exception from a tick comes out of runLoop" "[ $status -eq 2 ] && grep -q 'thrown from a tick' '$work/throw.log'"

DISPLAY=:$((display + 50)) "$demo" >"$work/nodisplay.log" 2>&1
status=$?
expect "no display: a clear error" "[ $status -eq 2 ] && grep -q 'cannot open the X display' '$work/nodisplay.log'"

# A server that goes away: one line on stderr and status 0.
read -r lostx lostdisplay < <(start_xvfb)
pids+=("$lostx")
DISPLAY=:$lostdisplay "$demo" >"$work/lost.log" 2>"$work/lost.err" &
app=$!
sleep 1
kill "$lostx"
wait "$app"
status=$?
expect "lost X server: status 0" "[ $status -eq 0 ]"
expect "lost X server: one line on stderr" "[ \"\$(cat '$work/lost.err')\" = 'shingo: lost the connection to the X server' ]"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
