#!/usr/bin/env python3
"""The browser version in headless Chromium, as a user meets it: the page starts the demo song
(?demo), its canvas shows the panel as the native program's screenshot of the same moment shows
it (but for what moves between the frames caught), a click on Help changes the screen and Esc
brings the panel back, the speakers get sound, and a module dropped on the page plays.

  browser_test.py --page build-web --native build/ondascope --demo build/demo.mod
                  --chromium /usr/bin/chromium [--module SONG.mod] [--counts FILE]
"""

import argparse
import base64
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Chromium, PageServer, read_png  # noqa: E402

# The moment both screenshots are taken, in the machine's seconds.
MOMENT = 5.0
# Help's button on the panel, and the status panel's file name, in screen pixels.
HELP_BUTTON = (613, 400)
FILE_NAME = (10, 186, 110, 202)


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
        native = native_screenshot(args.native, args.demo, folder)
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
    reached = browser.wait_for(f"window.ondascopeTest && ondascopeTest.machineSeconds() >= {MOMENT}", 60)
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

    box = browser.evaluate("JSON.stringify(document.getElementById('screen').getBoundingClientRect())")
    import json
    box = json.loads(box)
    scale = box["width"] / shown[0]
    browser.click(box["left"] + (HELP_BUTTON[0] + 0.5) * scale, box["top"] + (HELP_BUTTON[1] + 0.5) * scale)
    changed = 0
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and changed < 0.3:
        time.sleep(0.2)
        changed = 1 - share_alike(canvas_pixels(browser), shown)
    cases.check("a click on Help changes the screen", changed >= 0.3, f"{changed:.0%} of the pixels changed")

    browser.call("Input.dispatchKeyEvent", session=True, type="keyDown", key="Escape",
                 code="Escape", windowsVirtualKeyCode=27)
    browser.call("Input.dispatchKeyEvent", session=True, type="keyUp", key="Escape",
                 code="Escape", windowsVirtualKeyCode=27)
    back = 0
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and back < 0.9:
        time.sleep(0.2)
        back = share_alike(canvas_pixels(browser), shown)
    cases.check("Esc closes the help", back >= 0.9, f"{back:.0%} of the pixels as before the click")

    sound = json.loads(browser.evaluate("JSON.stringify(ondascopeTest)"))
    cases.check("the speakers get sound", sound["given"] > 0 and sound["peak"] > 0.01,
                f"{sound['given']} frames given to the {sound['audio']}, peak {sound['peak']:.3f}, "
                f"{sound['played']} played")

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
    renamed = 0
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and renamed < 0.1:
        time.sleep(0.2)
        renamed = 1 - share_alike(canvas_pixels(browser), before, FILE_NAME)
    cases.check("a dropped module plays", renamed >= 0.1,
                f"the status panel's file name changed ({renamed:.0%} of its pixels) for {name}")


if __name__ == "__main__":
    sys.exit(main())
