#!/usr/bin/env bash
# make test's browser part: builds the browser version (once, without a sanitizer variant) and
# runs tests/web/browser_test.py in headless Chromium. Skips with a note when Emscripten, its
# JavaScript parser or Chromium is missing. Leaves "PASSED FAILED SKIPPED" in WEB_TREE's
# test-counts.txt for make test's closing line.
#
#   tests/web/run_browser_test.sh NATIVE_TREE WEB_TREE JOBS
set -u
native=$1 web=$2 jobs=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$web"
counts=$(cd "$web" && pwd)/test-counts.txt
rm -f "$counts"

skip() {
  echo "Browser test skipped: $1"
  echo "0 0 1" > "$counts"
  exit 0
}
command -v emcc > /dev/null || skip "no Emscripten (Debian package emscripten)"
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} node -e "require('acorn')" 2> /dev/null ||
  skip "Emscripten's JavaScript parser is missing (Debian package node-acorn)"
chromium=$(command -v chromium || command -v chromium-browser) ||
  skip "no Chromium (Debian package chromium)"

began=$(date +%s)
if ! "$root/tools/web_build.sh" "$native" "$web" "$jobs"; then
  echo "Browser test: the web build failed"
  echo "0 1 0" > "$counts"
  exit 1
fi
built=$(date +%s)
module="$root/../shared/mods/Crepequs.mod"
python3 "$root/tests/web/browser_test.py" --page "$web" --native "$native/ondascope" \
  --demo "$native/demo.mod" --chromium "$chromium" --module "$module" --counts "$counts"
status=$?
echo "Browser test: the web build took $((built - began)) s," \
  "the test in Chromium $(($(date +%s) - built)) s"
exit $status
