#!/usr/bin/env python3
"""The browser version's figures (docs/web.md): its download size, compressed as a web server
sends it (gzip -9), and a core's share it takes while it plays the demo song in headless
Chromium (the processor time of all Chromium's processes, and of the page's renderer alone,
over a stretch of playing after the start).

  tools/web_measure.py [--page build-web] [--chromium /usr/bin/chromium] [--seconds 20]
"""

import argparse
import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from chromium_pipe import Chromium, PageServer  # noqa: E402

DOWNLOADED = ["index.html", "page.js", "audio_worklet.js", "ondascope.js", "ondascope.wasm"]
TICKS = os.sysconf("SC_CLK_TCK")


def sizes(folder):
    raw = packed = 0
    for name in DOWNLOADED:
        with open(os.path.join(folder, name), "rb") as data:
            content = data.read()
        raw += len(content)
        packed += len(gzip.compress(content, 9))
        print(f"  {name}: {len(content) / 1e6:.2f} MB, "
              f"{len(gzip.compress(content, 9)) / 1e6:.2f} MB gzipped")
    print(f"download: {raw / 1e6:.2f} MB, {packed / 1e6:.2f} MB gzipped")


def tree(root):
    """The process and its descendants: pid -> (processor seconds, is the renderer)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                renderer = b"--type=renderer" in cmdline.read()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(
            (int(entry), (int(fields[11]) + int(fields[12])) / TICKS, renderer))
    found, waiting = {}, [root]
    while waiting:
        for pid, seconds, renderer in children.get(waiting.pop(), []):
            found[pid] = (seconds, renderer)
            waiting.append(pid)
    return found


def busy(root):
    processes = tree(root)
    return (sum(s for s, _ in processes.values()), sum(s for s, r in processes.values() if r))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", default="build-web")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    sizes(args.page)
    server = PageServer(args.page)
    browser = Chromium(args.chromium)
    try:
        browser.navigate(server.url + "index.html?demo")
        if not browser.wait_for("window.ondascopeTest && ondascopeTest.machineSeconds() >= 3", 60):
            sys.exit("the page did not start the demo song")
        start_machine = browser.evaluate("ondascopeTest.machineSeconds()")
        start_all, start_renderer = busy(browser.process.pid)
        began = time.monotonic()
        time.sleep(args.seconds)
        wall = time.monotonic() - began
        end_all, end_renderer = busy(browser.process.pid)
        machine = browser.evaluate("ondascopeTest.machineSeconds()") - start_machine
        print(f"playing {wall:.1f} s ({machine:.1f} s of machine time): Chromium took "
              f"{(end_all - start_all) / wall:.0%} of a core, its page's renderer "
              f"{(end_renderer - start_renderer) / wall:.0%}; "
              f"load average {os.getloadavg()[0]:.1f}")
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
