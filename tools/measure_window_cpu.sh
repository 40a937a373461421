#!/bin/sh
# Whole-process CPU time of the window playing a module for a while under a virtual X server,
# with SDL's disk audio driver taking the sound in real time (to /dev/null).
# Usage: tools/measure_window_cpu.sh [BINARY] [MODULE] [SECONDS] [PROGRAM OPTIONS...]
# (the options default to the demo's: --device lptstereo --rate 44100)
set -eu
binary=${1:-build/ondascope}
module=${2:-build/demo.mod}
seconds=${3:-30}
if [ $# -gt 3 ]; then shift 3; else set -- --device lptstereo --rate 44100; fi
display=:$(( $$ % 500 + 200 ))
Xvfb "$display" -screen 0 ${SCREEN:-1024x768}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=/dev/null "$binary" "$@" "$module" >/dev/null 2>&1 &
pid=$!
sleep 2  # start-up is not what is measured
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep "$seconds"
after=$(awk '{print $14 + $15}' /proc/$pid/stat)
kill -TERM $pid
wait $pid || true
awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" 'BEGIN {
  cpu = (a - b) / t
  printf "CPU time %.2f s in %d s: %.2f %% of one core\n", cpu, s, 100 * cpu / s
}'
