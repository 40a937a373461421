#!/usr/bin/env python3
"""The browser version in headless Chromium, as a user meets it: the page starts the demo song
(?demo), its canvas shows the panel as the native program's screenshot of the same moment shows
it (but for what moves between the frames caught), the speakers get sound, a module dropped on
the page plays, a click on Help changes the screen and F1 closes the help.

  browser_test.py --page build-web --native build/ondascope --demo build/demo.mod
                  --chromium /usr/bin/chromium [--module SONG.mod] [--counts FILE]
"""

import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Chromium, PageServer, read_png  # noqa: E402

# The moment both screenshots are taken, in the machine's seconds.
MOMENT = 5.0
# In screen pixels: Help's button and the status panel's file name with the view at the top,
# the help's box with the view at the bottom (where the help opens).
HELP_BUTTON = (613, 400)
FILE_NAME = (10, 186, 110, 202)
HELP_BOX = (0, 195, 405, 470)


def canvas_pixels(browser):
    data = browser.evaluate("document.getElementById('screen').toDataURL('image/png')")
    return read_png(base64.b64decode(data.split(",", 1)[1]))


def share_alike(a, b, box=None):
    """The share of the pixels (of the box x0, y0, x1, y1) with the same colour in a and b."""
    width, height = a[0], a[1]
    x0, y0, x1, y1 = box or (0, 0, width, height)
    same = sum(a[2][y][x] == b[2][y][x] for y in range(y0, y1) for x in range(x0, x1))
    return same / ((x1 - x0) * (y1 - y0))


def native_screenshot(native, demo, folder):
    script = os.path.join(folder, "moment.txt")
    with open(script, "w") as out:
        out.write(f"{MOMENT} shot native.png\n{MOMENT + 0.1} quit\n")
    subprocess.run([native, "--device", "lptstereo", "--rate", "44100", "--script", script, demo],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "native.png"), "rb") as png:
        return read_png(png.read())


class Cases:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def check(self, name, ok, detail):
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {detail}")
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok

    def skip(self, name, why):
        print(f"skip {name}: {why}")
        self.skipped += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--demo", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--module")
    parser.add_argument("--counts")
    args = parser.parse_args()

    cases = Cases()
    with tempfile.TemporaryDirectory(prefix="ondascope-web-") as folder:
        native = native_screenshot(os.path.abspath(args.native), os.path.abspath(args.demo), folder)
        server = PageServer(args.page)
        browser = Chromium(args.chromium)
        try:
            run(browser, server, native, args.module, cases)
        finally:
            for line in browser.console:
                print("  page:", line)
            browser.close()
            server.close()
    if args.counts:
        with open(args.counts, "w") as out:
            out.write(f"{cases.passed} {cases.failed} {cases.skipped}\n")
    return 1 if cases.failed else 0


def run(browser, server, native, module, cases):
    browser.navigate(server.url + "index.html?demo")
    reached = browser.wait_for(
        f"window.ondascopeTest && ondascopeTest.machineSeconds() >= {MOMENT}", 60)
    if not cases.check("the page runs the machine", reached, f"{MOMENT} s of machine time"
                       if reached else "the machine did not get there within a minute"):
        return
    shown = canvas_pixels(browser)
    alike = share_alike(shown, native) if shown[:2] == native[:2] else 0
    # The scopes, the spectrum and the counters move from one frame to the next; the panel
    # around them does not.
    cases.check("the canvas shows the panel", alike >= 0.9,
                f"{alike:.1%} of the pixels as in the native screenshot at {MOMENT} s "
                f"({shown[0]} x {shown[1]})")

    sound = json.loads(browser.evaluate("JSON.stringify(ondascopeTest)"))
    cases.check("the speakers get sound", sound["given"] > 0 and sound["peak"] > 0.01,
                f"{sound['given']} frames given to the {sound['audio']}, peak {sound['peak']:.3f}, "
                f"{sound['played']} played")

    drop_module(browser, module, cases)

    box = json.loads(browser.evaluate(
        "JSON.stringify(document.getElementById('screen').getBoundingClientRect())"))
    scale = box["width"] / shown[0]
    before = canvas_pixels(browser)
    browser.click(box["left"] + (HELP_BUTTON[0] + 0.5) * scale,
                  box["top"] + (HELP_BUTTON[1] + 0.5) * scale)
    # (The scopes and the spectrum change a few in a hundred between two frames.)
    changed = wait_for_change(browser, before, 0.2)
    cases.check("a click on Help changes the screen", changed >= 0.2,
                f"{changed:.0%} of the pixels changed")

    # F1 closes the help (Esc would quit, as at the panel): its box gives way to the samples.
    with_help = canvas_pixels(browser)
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", session=True, type=kind, key="F1", code="F1",
                     windowsVirtualKeyCode=112)
    # (Nothing moves there while the help shows.)
    closed = wait_for_change(browser, with_help, 0.1, HELP_BOX)
    cases.check("F1 closes the help", closed >= 0.1, f"{closed:.0%} of the help box changed")


def wait_for_change(browser, before, share, box=None):
    """How much of the canvas (or the box) changed from `before`, once that is `share` or
    after ten seconds."""
    changed = 0
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and changed < share:
        time.sleep(0.2)
        changed = 1 - share_alike(canvas_pixels(browser), before, box)
    return changed


def drop_module(browser, module, cases):
    if not module or not os.path.isfile(module):
        cases.skip("a dropped module plays", "no module to drop (../shared/mods is absent)")
        return
    before = canvas_pixels(browser)
    with open(module, "rb") as song:
        data = base64.b64encode(song.read()).decode()
    name = os.path.basename(module)
    browser.evaluate(f"""(() => {{
        const bytes = Uint8Array.from(atob('{data}'), (c) => c.charCodeAt(0));
        const files = new DataTransfer();
        files.items.add(new File([bytes], '{name}'));
        document.dispatchEvent(new DragEvent('drop', {{dataTransfer: files, bubbles: true}}));
        return true; }})()""")
    renamed = wait_for_change(browser, before, 0.1, FILE_NAME)
    cases.check("a dropped module plays", renamed >= 0.1,
                f"the status panel's file name changed ({renamed:.0%} of its pixels) for {name}")


if __name__ == "__main__":
    sys.exit(main())
