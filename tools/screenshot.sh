#!/usr/bin/env bash
# Shows md2d on a virtual X server (no window manager, so a window's frame is its client area),
# walks through a typical session with xdotool and saves a screenshot of the screen after each
# step:
#   1-start.png         the main window as it starts
#   2-readme-menu.png   READ ME opened
#   3-introduction.png  READ ME > INTRODUCTION: the read-me window over the main window
#   4-initialize.png    OK on the read-me, then INITIALIZE: the first particle picture
#   5-running.png       RUN, a few seconds later (energy chart filled, outputs written)
#   6-pt-diagram.png    P-V DIAGRAM and START, one 20 s replot later
#   8-measurements.png  Ctrl+M (DATA > MEASUREMENTS): the live measurements table, while the
#                       sweep runs
#   9-pt-overlay.png    DATA > Show physical pressure: the swept runs' virial pressures with
#                       their error bars and the reference curves on the P-T diagram
#  10-distributions.png Ctrl+D (DATA > DISTRIBUTIONS): speeds, H, g(r) and the mean-square
#                       displacement of the run under way
#   7-error.png         STOP, "# OF PARTICLE" set to abc, INITIALIZE: the error box
#
# usage: tools/screenshot.sh [MD2D_BINARY] [OUTPUT_DIR]
#        (defaults: build/ui/md2d and build/screenshots/ in the repository)
#        MD2D_SCREENSHOT_SIZE=1366x768 takes them on a screen of that size (default 1280x1024)
# Needs Xvfb, xdotool and import (imagemagick).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$repo/build/ui/md2d}
out=${2:-$repo/build/screenshots}
screen=${MD2D_SCREENSHOT_DISPLAY:-:97}

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is not installed" >&2; exit 1; }
done
[ -x "$binary" ] || { echo "screenshot.sh: no md2d at $binary (build it first)" >&2; exit 1; }
mkdir -p "$out"

xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$screen" -screen 0 "${MD2D_SCREENSHOT_SIZE:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$screen
for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done

unset QT_QPA_PLATFORM
"$binary" &
app_pid=$!

form1=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
sleep 1

shot() {
    sleep "${2:-0.5}"
    import -window root "$out/$1"
    echo "saved $out/$1"
}

# Clicks at (x, y) of the main window's client area, which starts below the menu bar.
menu_bar_height=${MD2D_MENU_BAR_HEIGHT:-19}
click_form1() {
    xdotool mousemove --window "$form1" "$1" $(("$2" + menu_bar_height)) click 1
}

shot 1-start.png

# READ ME sits at the left end of the menu bar; INTRODUCTION is the first item of its menu.
xdotool mousemove --window "$form1" 30 $((menu_bar_height / 2)) click 1
shot 2-readme-menu.png
xdotool mousemove --window "$form1" 50 $((menu_bar_height + 12)) click 1
shot 3-introduction.png

form3=$(timeout 5 xdotool search --sync --onlyvisible --name '^Form3$' | head -n 1)
xdotool mousemove --window "$form3" 80 680 click 1    # OK
sleep 0.3
click_form1 420 356                                    # INITIALIZE
shot 4-initialize.png

click_form1 392 300                                    # RUN
shot 5-running.png 8

click_form1 572 356                                    # P-V DIAGRAM
form2=$(timeout 5 xdotool search --sync --onlyvisible --name '^Form2$' | head -n 1)
xdotool mousemove --window "$form2" 140 272 click 1   # START
shot 6-pt-diagram.png 21

# Keys go to the window under the pointer (there is no window manager to give focus).
xdotool mousemove --window "$form1" 200 $((600 + menu_bar_height))
xdotool key ctrl+m                                     # DATA > MEASUREMENTS
timeout 5 xdotool search --sync --onlyvisible --name '^MEASUREMENTS$' >/dev/null
shot 8-measurements.png 2

xdotool key ctrl+d                                     # DATA > DISTRIBUTIONS
timeout 5 xdotool search --sync --onlyvisible --name '^DISTRIBUTIONS$' >/dev/null
shot 10-distributions.png 3

# DATA sits right of READ ME; "r" is the mnemonic of Show physical pressure in its menu.
xdotool mousemove --window "$form1" 80 $((menu_bar_height / 2)) click 1
sleep 0.5
xdotool key r
shot 9-pt-overlay.png 1

click_form1 392 300                                    # STOP
sleep 0.3
xdotool mousemove --window "$form1" 60 $((434 + menu_bar_height)) click 1 # "# OF PARTICLE"
xdotool key ctrl+a type abc
click_form1 420 356                                    # INITIALIZE
shot 7-error.png 1
