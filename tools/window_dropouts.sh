#!/bin/sh
# The window playing for a while under a virtual X server, with SDL's disk audio driver taking
# the sound at a sound card's pace into a file, while LOAD processes that only use the processor
# (`yes > /dev/null`, at the program's own niceness) compete with it. Reports what the program
# said at the end (it tells how often the sound dropped out, if it did), the gaps found in the
# recorded sound (sound that stops dead: a frame of sound followed by 32 frames or more of exact
# silence), the process's CPU time and the machine's load meanwhile.
# Usage: LOAD=2 tools/window_dropouts.sh [BINARY] [SECONDS] [DEVICE] [MODULE...]
# (defaults: build/ondascope, 600 s, lptstereo, the demo song over and over; LOAD=0, the default,
# for a quiet machine: tools/window_dropouts.sh build/ondascope 3600 sb16stereo is the quiet
# hour; OPTIONS adds program options, --latency 20 say.)
set -eu
binary=$(realpath "${1:-build/ondascope}")
seconds=${2:-600}
device=${3:-lptstereo}
if [ $# -gt 3 ]; then
  shift 3
else
  # The demo song (82 s) as often as the time asks.
  set --
  i=0
  while [ $((i * 80)) -le "$seconds" ]; do
    set -- "$@" "$(dirname "$binary")/demo.mod"
    i=$((i + 1))
  done
fi
load=${LOAD:-0}
here=$(mktemp -d)
yes_pids=""
cleanup() {
  for p in $yes_pids; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$here"
}
trap cleanup EXIT
display=:$(( $$ % 500 + 200 ))
Xvfb "$display" -screen 0 ${SCREEN:-1920x1080}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
i=0
while [ "$i" -lt "$load" ]; do
  yes > /dev/null &
  yes_pids="$yes_pids $!"
  i=$((i + 1))
done
DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$here/sound.raw" "$binary" \
  --device "$device" --rate 44100 ${OPTIONS:-} "$@" > "$here/out.txt" 2> "$here/err.txt" &
pid=$!
ticks=$(getconf CLK_TCK)
cpu_before=$(awk '{print $14 + $15}' /proc/$pid/stat)
load_sum=0
elapsed=0
while [ "$elapsed" -lt "$seconds" ] && kill -0 "$pid" 2>/dev/null; do
  sleep 10
  elapsed=$((elapsed + 10))
  load_sum=$(awk -v s="$load_sum" '{print s + $1}' /proc/loadavg)
done
cpu_after=$(awk '{print $14 + $15}' /proc/$pid/stat 2>/dev/null || echo "$cpu_before")
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
for p in $yes_pids; do kill "$p" 2>/dev/null || true; done
yes_pids=""
echo "$device, $seconds s, $load yes processes beside it; the machine's load averaged" \
  "$(awk -v s="$load_sum" -v n="$((elapsed / 10))" 'BEGIN {printf "%.1f", s / n}')"
awk -v b="$cpu_before" -v a="$cpu_after" -v t="$ticks" -v s="$elapsed" 'BEGIN {
  printf "CPU time %.1f s in %d s: %.2f %% of one core\n", (a - b) / t, s, 100 * (a - b) / t / s
}'
echo "the program said:"
grep -v '^CRITICAL' "$here/err.txt" || echo "(nothing)"
# Raw 16-bit stereo: a frame of sound (either side beyond 256) followed by 32 or more frames of
# exact silence, and then sound again, is sound that stopped dead, as a drop-out does (music
# fades; the end of the recording is no gap).
od -An -v -td2 -w4 "$here/sound.raw" | awk '
  { silent = ($1 == 0 && $2 == 0) }
  silent { if (loud) run++; next }
  { if (run >= 32) { gaps++; frames += run
                     if (gaps <= 20) at = at sprintf(" %.1f s (%d ms)", (NR - run) / 48000, run / 48) }
    run = 0
    loud = ($1 > 256 || $1 < -256 || $2 > 256 || $2 < -256) }
  END { printf "the recorded sound: %.1f s, %d gaps (%.0f ms in all)\n", NR / 48000, gaps,
        frames * 1000 / 48000
        if (gaps > 0) print "gaps at" at }'
