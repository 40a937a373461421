#!/usr/bin/env bash
# Runs ctest in a build tree, then shows why each skipped test skipped (ctest says only that it
# did; the note is in the test's own output) and leaves "PASSED FAILED SKIPPED" in
# TREE/test-counts.txt for the closing line of `make test` (tools/test_summary.sh).
#
#   tools/run_ctest.sh TREE [CTEST_OPTIONS...]
set -u
tree=$1
shift
cd "$tree" || exit 1
rm -f test-counts.txt
ctest "$@" 2>&1 | tee ctest-output.txt
status=${PIPESTATUS[0]}

# "99% tests passed, 3 tests failed out of 977"
summary=$(grep -E '[0-9]+ tests? failed out of [0-9]+' ctest-output.txt | tail -1)
if [ -n "$summary" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<< "$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<< "$summary")
  skipped=$(grep -c -E '^[[:space:]]+[0-9]+ - .* \((Skipped|Not Run|Disabled)\)$' ctest-output.txt)
  echo "$((total - failed - skipped)) $failed $skipped" > test-counts.txt
fi

# The notes, from the tests' output: the lines between "FILE:LINE: Skipped" and "[  SKIPPED ]".
log=Testing/Temporary/LastTest.log
if [ -f "$log" ] && grep -q '^\[  SKIPPED \] [^0-9]' "$log"; then
  echo
  echo "Skipped, and why:"
  awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $3 }
    /: Skipped$/ { note = ""; collecting = 1; next }
    collecting && /^\[  SKIPPED \]/ { print "  " test ": " note; collecting = 0; next }
    collecting { note = note (note == "" ? "" : " ") $0 }
  ' "$log" | sort -u
fi
exit "$status"
