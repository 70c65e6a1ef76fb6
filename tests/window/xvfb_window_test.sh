#!/bin/bash
# kelvano in a real SDL window on a virtual X display: the title screen must
# be shown, keys sent with xdotool must arrive, F12 must save the screen as
# KELV0001.PNG and say so in the title, the exit question must end the
# program with status 0 and the end-of-run files must be written; a quit
# request (what closing the window sends) must end it the same way.
#
# Usage: xvfb_window_test.sh KELVANO DEMO_FOLDER
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or ImageMagick
# missing).
set -u

KELVANO=${1:?usage: $0 KELVANO DEMO_FOLDER}
DEMO=${2:?usage: $0 KELVANO DEMO_FOLDER}

for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kv-window-test.XXXXXX")
XVFB_PID=
KV_PID=

cleanup() {
    if [ -n "$KV_PID" ]; then kill "$KV_PID" 2>/dev/null; wait "$KV_PID" 2>/dev/null; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    for f in "$WORK"/kelvano*.err; do
        [ -s "$f" ] && { echo "--- $(basename "$f"):"; head -20 "$f"; }
    done
    exit 1
}
pass() { echo "ok:   $*"; }

[ -x "$KELVANO" ] || fail "no kelvano program at $KELVANO"
[ -d "$DEMO" ] || fail "no demo folder at $DEMO"
KELVANO=$(realpath "$KELVANO")
# Drive C: is a copy, so that the pictures F12 saves stay out of the build.
cp -r "$(realpath "$DEMO")" "$WORK/drive"
DEMO="$WORK/drive"

# --- a display of our own ----------------------------------------------------
# Xvfb picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
done
[ -s "$WORK/display" ] || { cat "$WORK/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -1 "$WORK/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy  # the bell plays into nothing; no sound card needed
# No GPU here anyway: SDL's own software renderer, drawing into the window's
# own framebuffer, keeps Mesa's software GL driver out of the run (that driver
# is unloaded at exit, so the leak checker of the sanitizer build could not
# tell its allocations from ours).
export SDL_RENDER_DRIVER=software
export SDL_FRAMEBUFFER_ACCELERATION=0
export KELVANO_ICA="$WORK/ica"
echo "display $DISPLAY"

# --- helpers ---------------------------------------------------------------------
# Pixel (x, y) of a PNG as "r g b" (8 bits each).
pixel_of() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# near "r g b" R G B: every channel within 3.
near() {
    local r g b
    read -r r g b <<<"$1"
    [ -n "${b:-}" ] || return 1
    local d
    for d in $((r - $2)) $((g - $3)) $((b - $4)); do
        [ "${d#-}" -le 3 ] || return 1
    done
}

# wait_pixel WID X Y R G B NAME: takes window screenshots until the pixel
# shows the colour (the first frames may still be on their way).
wait_pixel() {
    local wid=$1 x=$2 y=$3 shot="$WORK/window.png" got=
    for _ in $(seq 50); do
        if import -window "$wid" "$shot" 2>/dev/null; then
            got=$(pixel_of "$shot" "$x" "$y")
            near "$got" "$4" "$5" "$6" && { pass "$7: pixel ($x, $y) is ($got)"; return 0; }
        fi
        sleep 0.1
    done
    fail "$7: pixel ($x, $y) is (${got:-unreadable}), expected about ($4 $5 $6)"
}

# wait_exit SECONDS: waits up to that long for kelvano to end (0: only
# looks); sets STATUS when it has ended.
wait_exit() {
    local i
    for ((i = 0; ; i++)); do
        if ! kill -0 "$KV_PID" 2>/dev/null; then
            wait "$KV_PID"
            STATUS=$?
            KV_PID=
            return 0
        fi
        [ "$i" -ge $(($1 * 10)) ] && return 1
        sleep 0.1
    done
}

# start_kelvano N: starts a run writing kelvano-N.json / .png; sets WID.
start_kelvano() {
    (cd "$WORK" && exec "$KELVANO" --drive-c "$DEMO" --scale 1 \
        --state "$WORK/kelvano-$1.json" --screenshot "$WORK/kelvano-$1.png" \
        >"$WORK/kelvano-$1.out" 2>"$WORK/kelvano-$1.err") &
    KV_PID=$!
    WID=
    for _ in $(seq 200); do
        WID=$(xdotool search --onlyvisible --name kelvano 2>/dev/null | head -1)
        [ -n "$WID" ] && break
        if wait_exit 0; then fail "run $1: kelvano ended with status $STATUS before its window appeared"; fi
        sleep 0.1
    done
    [ -n "$WID" ] || fail "run $1: no kelvano window appeared within 20 s"
    pass "run $1: window $WID is open"
}

# --- run 1: title screen, keys, exit question -------------------------------------
start_kelvano 1
geometry=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: *//p')
[ "$geometry" = "640x480" ] || fail "window is $geometry, expected 640x480 at --scale 1"
pass "window is 640x480"

# Inside the title panel (fill colour 5 = 6-bit (18, 36, 36)), clear of its
# lettering; below it the work area (colour 0 = 6-bit (11, 11, 42)).
wait_pixel "$WID" 110 190 73 146 146 "title panel"
wait_pixel "$WID" 300 275 73 146 146 "title panel"
wait_pixel "$WID" 300 400 45 45 170 "work area"

# F12 saves the screen in the results folder (c: in the demo) and names the
# file in the window title once it is written whole.
xdotool key --window "$WID" F12
title=
for _ in $(seq 50); do
    title=$(xdotool getwindowname "$WID")
    case "$title" in *KELV0001.PNG*) break ;; esac
    sleep 0.1
done
case "$title" in
*KELV0001.PNG*) pass "the title says '$title'" ;;
*) fail "the title is '$title' after F12" ;;
esac
[ -s "$DEMO/KELV0001.PNG" ] || fail "F12 wrote no KELV0001.PNG"
near "$(pixel_of "$DEMO/KELV0001.PNG" 110 190)" 73 146 146 || fail "KELV0001.PNG is not the title screen"
pass "F12 wrote KELV0001.PNG"

# Esc on the menu bar opens the exit question: a box of colour 4 = (42, 0, 0)
# whose first character cell (a blank) is at text row 15, column 23.
xdotool key --window "$WID" Escape
wait_pixel "$WID" 179 231 170 0 0 "exit question after Esc"

xdotool type --window "$WID" s 2>/dev/null  # the window may be gone before the key-up
wait_exit 10 || fail "kelvano still runs 10 s after the exit question was answered S"
[ "$STATUS" -eq 0 ] || fail "kelvano ended with status $STATUS after S"
pass "S at the exit question ends kelvano with status 0"
[ -s "$WORK/kelvano-1.json" ] || fail "no state file written at the end of the run"
pass "state file written"
[ -s "$WORK/kelvano-1.png" ] || fail "no screenshot written at the end of the run"
pass "screenshot written"

# --- run 2: a quit request ends the run ---------------------------------------------
# Closing the window and SIGTERM reach the program as the same quit event.
start_kelvano 2
wait_pixel "$WID" 110 190 73 146 146 "title panel"
kill -TERM "$KV_PID"
wait_exit 10 || fail "kelvano still runs 10 s after a quit request"
[ "$STATUS" -eq 0 ] || fail "kelvano ended with status $STATUS after a quit request"
pass "a quit request ends kelvano with status 0"
[ -s "$WORK/kelvano-2.json" ] || fail "no state file written after a quit request"
pass "state file written after a quit request"

# At scale 2 every pixel of the frame is a 2 x 2 block; in a window larger
# than that the frame stays at scale 2, centred.
start_kelvano_scaled() {
    (cd "$WORK" && exec "$KELVANO" --drive-c "$DEMO" --scale 2 \
        >"$WORK/kelvano-3.out" 2>"$WORK/kelvano-3.err") &
    KV_PID=$!
    WID=
    for _ in $(seq 200); do
        WID=$(xdotool search --onlyvisible --name kelvano 2>/dev/null | head -1)
        [ -n "$WID" ] && break
        sleep 0.1
    done
    [ -n "$WID" ] || fail "run 3: no kelvano window appeared within 20 s"
}
start_kelvano_scaled
geometry=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: *//p')
[ "$geometry" = "1280x960" ] || fail "window is $geometry, expected 1280x960 at --scale 2"
wait_pixel "$WID" 221 381 73 146 146 "title panel at scale 2"
wait_pixel "$WID" 600 800 45 45 170 "work area at scale 2"
xdotool windowsize "$WID" 1400 1000
wait_pixel "$WID" $((60 + 221)) $((20 + 381)) 73 146 146 "title panel at scale 2, centred in 1400x1000"
wait_pixel "$WID" 61 21 85 255 255 "the frame's top-left pixel at (60, 20)"
kill -TERM "$KV_PID"
wait_exit 10 || fail "kelvano still runs 10 s after a quit request"
pass "the frame at scale 2, centred in a larger window"

echo "PASS"
exit 0
