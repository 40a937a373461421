#!/usr/bin/env bash
# The closing line of `make test`: the three runs summed, each run's part in brackets. A run
# that left no counts (its build failed, say) counts as one failure.
#
#   tools/test_summary.sh LABEL=TREE...      e.g. plain=build sanitizer=build-asan fuzz=build-fuzz
set -u
passed=0 failed=0 skipped=0 parts=""
for run in "$@"; do
  label=${run%%=*}
  counts=${run#*=}/test-counts.txt
  if [ -f "$counts" ]; then
    read -r p f s < "$counts"
    part="$label $p passed, $f failed"
    [ "${s:-0}" -gt 0 ] && part="$part, $s skipped"
  else
    p=0 f=1 s=0
    part="$label did not run"
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  parts="$parts${parts:+; }$part"
done
echo "make test: $passed passed, $failed failed, $skipped skipped ($parts)"
[ "$failed" -eq 0 ]
