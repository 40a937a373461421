#!/bin/sh
# The window in real time for a long while (default an hour) under a virtual X server, with
# SDL's disk audio driver taking the sound at the pace of a sound card, and a round of clicks
# and keys through the whole panel over and over: every dialog, the file selector, help, the
# picture, the DOS shell, the transport keys. Reports the process's memory every round, its CPU
# time and what the program said at the end (drop-outs are told there).
# Usage: tools/window_hour.sh [BINARY] [SECONDS] [SHOTS_FOLDER]
set -eu
binary=$(realpath "${1:-build/ondascope}")
seconds=${2:-3600}
shots=${3:-}
here=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$here"' EXIT
# A file list of three songs beside the program's folder: Enter and the selector have work.
for name in one two three; do cp "$(dirname "$binary")/demo.mod" "$here/$name.mod"; done
display=:$(( $$ % 500 + 200 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
cd "$here"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null nice -n "${NICENESS:-0}" "$binary" --device sb16stereo --rate 44100 \
  one.mod two.mod three.mod > out.txt 2> err.txt &
pid=$!
sleep 3
window=$(xdotool search --sync --name '^Ondascope$' | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || true

shot_number=0
shot() {  # a look at the screen when a folder for the shots was given
  [ -n "$shots" ] || return 0
  shot_number=$((shot_number + 1))
  xwd -root | convert xwd:- -crop 640x480+192+144 "$shots/$(printf %02d $shot_number)-$1.png"
}
key() { xdotool key --window "$window" "$@"; sleep 1; }
# The window's coordinates of a point of the lower screen, once it has scrolled to the bottom.
click() {
  xdotool mousemove --window "$window" 320 479; sleep 1.5
  xdotool mousemove --window "$window" "$1" $(( $2 - 330 )) click 1; sleep 1.5
}
dialog() {  # name, button x and y of the lower screen, then the Ok's x
  click "$2" "$3"; shot "$1"; sleep 2; click "$4" 780
}

ticks=$(getconf CLK_TCK)
cpu_before=$(awk '{print $14 + $15}' /proc/$pid/stat)
start=$(date +%s)
round=0
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
  round=$((round + 1))
  dialog play-device 480 734 202
  dialog mixer 480 699 202
  dialog config 582 734 62
  click 582 699; shot adc; sleep 3; click 582 699     # line-in analysis on and off
  click 480 664; shot selector; key Down Down; key Escape   # the selector, left as it was
  key F1; shot help; key Next 2>/dev/null || true; click 353 780; click 101 780
  click 480 769; shot picture; sleep 3; key z         # the picture and back
  click 582 769; sleep 2; shot shell; xdotool type --window "$window" exit; key Return; sleep 2
  key Next; key plus; key minus; key 1; key 1; key l; key l; key Return
  rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  echo "round $round at $(( $(date +%s) - start )) s: RSS $rss KiB"
  shots=""  # one set is enough
done
cpu_after=$(awk '{print $14 + $15}' /proc/$pid/stat)
elapsed=$(( $(date +%s) - start ))
xdotool key --window "$window" Escape
wait $pid || true
awk -v b="$cpu_before" -v a="$cpu_after" -v t="$ticks" -v s="$elapsed" 'BEGIN {
  cpu = (a - b) / t
  printf "CPU time %.1f s in %d s: %.1f %% of one core\n", cpu, s, 100 * cpu / s
}'
echo "the program said:"
grep -v '^$' err.txt || echo "(nothing)"
