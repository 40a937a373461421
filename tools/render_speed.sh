#!/usr/bin/env bash
# What a render costs against a plain player: each module rendered to a WAV file by `xmp -i
# nearest` and by the program on each device, side by side in one run. Prints a table of the
# costs and the speed against xmp's (2.0 = twice as fast as xmp).
#
# By default the cost is the CPU time of the whole process (user + system, `perf stat`), the
# median of RUNS runs taken in turn so that both players see the same load. With -c it is the
# instructions the process executed (valgrind's callgrind, one run each): exact and unmoved by
# other work on the machine, though valgrind runs the programs some fifty times slower.
#
# Usage: tools/render_speed.sh [-b BINARY] [-n RUNS] [-d "DEVICE..."] [-r RATE] [-s SECONDS] [-c]
#                              MODULE...
# Exit status: 0 when every run finished, 1 when a tool is missing or a run failed, 2 on bad use.
set -eu
binary=build/ondascope
runs=5
rate=44100
seconds=
count=cpu
devices="sb sb20 sbpro sb16mono sb16stereo lpt lptstereo stereoinone speaker adlib sblpt"
usage() {
  sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while getopts "b:n:d:r:s:c" option; do
  case $option in
    b) binary=$OPTARG ;;
    n) runs=$OPTARG ;;
    d) devices=$OPTARG ;;
    r) rate=$OPTARG ;;
    s) seconds=$OPTARG ;;
    c) count=instructions ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || usage
needed="xmp $binary"
if [ $count = cpu ]; then needed="perf $needed"; else needed="valgrind $needed"; runs=1; fi
for tool in $needed; do
  command -v "$tool" >/dev/null || { echo "render_speed: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cost of one run of the command: CPU seconds, or instructions.
cost() {
  rm -f "$work/out.wav"
  if [ $count = cpu ]; then
    perf stat -o "$work/stat.txt" -- "$@" >/dev/null 2>&1 </dev/null || failed "$@"
    awk '/seconds user/ {u = $1} /seconds sys/ {s = $1} END {printf "%.4f\n", u + s}' \
      "$work/stat.txt"
  else
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/valgrind.txt" \
      -- "$@" >/dev/null 2>&1 </dev/null || failed "$@"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.txt"
  fi
}
failed() {
  echo "render_speed: failed: $*" >&2
  exit 1
}

median() {
  sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# CPU seconds with three decimals, instructions in millions.
shown() {
  if [ $count = cpu ]; then printf '%.3fs' "$1"; else awk -v n="$1" 'BEGIN {printf "%.0fM", n / 1e6}'; fi
}

xmpLimit=()
ownLimit=()
if [ -n "$seconds" ]; then
  xmpLimit=(-t "$seconds")
  ownLimit=(--seconds "$seconds")
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $count, $runs run(s) each," \
  "rate $rate Hz asked${seconds:+, the first $seconds s}"
printf '%-24s %7s %9s' "module" "length" "xmp"
for d in $devices; do printf ' %17s' "$d"; done
printf '\n'
for module in "$@"; do
  ticks=$("$binary" --info "$module" 2>/dev/null | sed -n 's/.*"totalTicks":\([0-9]*\).*/\1/p')
  length=$(awk -v t="${ticks:-0}" 'BEGIN {printf "%.0f", t / 50}')
  [ -z "$seconds" ] || [ "$length" -le "$seconds" ] || length=$seconds
  : > "$work/xmp.txt"
  for d in $devices; do : > "$work/$d.txt"; done
  for ((i = 0; i < runs; i++)); do
    cost xmp -q -i nearest -f "$rate" "${xmpLimit[@]}" -o "$work/out.wav" "$module" \
      >> "$work/xmp.txt"
    for d in $devices; do
      cost "$binary" --device "$d" --rate "$rate" "${ownLimit[@]}" --render "$work/out.wav" \
        "$module" >> "$work/$d.txt"
    done
  done
  xmp=$(median < "$work/xmp.txt")
  printf '%-24s %7ss %9s' "$(basename "$module")" "${length:-?}" "$(shown "$xmp")"
  for d in $devices; do
    own=$(median < "$work/$d.txt")
    printf ' %9s %6.2fx' "$(shown "$own")" "$(awk -v x="$xmp" -v o="$own" 'BEGIN {print x / o}')"
  done
  printf '\n'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
