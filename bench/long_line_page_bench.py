#!/usr/bin/env python3
"""One long line against the same bytes in 64-byte lines, in the HTML report in headless
Chromium.

Writes the pages with the built long_line_pages (one command item of --kib KiB: plain words,
and a control character before every letter) and opens each in a fresh tab, --runs times.
For each kind of text it prints the median time until the page is loaded and laid out (the
load event's end, then a forced layout of the whole page), for the single line and for the
lines of 64, and their ratio. A page that takes longer than --timeout seconds counts as that.

    bench/long_line_page_bench.py --chromium /usr/bin/chromium \\
        --pages build/bin/long_line_pages --kib 4096 --runs 3
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "browser"))
from headless_browser import BrowserError, HeadlessBrowser  # noqa: E402

# The layout the load leaves to the first paint, forced, and the time from the navigation's
# start to its end.
LAID_OUT = """
new Promise(resolve => {
  document.body.getBoundingClientRect();
  void document.documentElement.scrollHeight;
  requestAnimationFrame(() => resolve(performance.now()));
})
"""


def measure(browser, url, timeout):
    page = browser.new_page()
    begin = time.monotonic()
    try:
        page.open(url, timeout=timeout)
        page.evaluate(LAID_OUT, timeout=timeout)
        seconds = time.monotonic() - begin
    except BrowserError:
        seconds = float(timeout)
    try:
        page.call("Page.close", timeout=timeout)
    except BrowserError:
        pass
    return seconds * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--pages", required=True)
    parser.add_argument("--kib", type=int, default=4096)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=120)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="qz-long-line-") as directory:
        subprocess.run([options.pages, directory, str(options.kib)], check=True)
        print("%d KiB of text per page" % options.kib)
        print("%-10s %14s %14s %8s" % ("text", "one line (ms)", "64-byte (ms)", "ratio"))
        with HeadlessBrowser(options.chromium, timeout=options.timeout + 30) as browser:
            for kind in ("words", "controls"):
                one, lines = [], []
                for _ in range(options.runs):
                    one.append(measure(browser, "file://%s/%s-one.html" % (directory, kind),
                                       options.timeout))
                    lines.append(measure(browser, "file://%s/%s-lines.html" % (directory, kind),
                                         options.timeout))
                a, b = statistics.median(one), statistics.median(lines)
                print("%-10s %14.0f %14.0f %8.2f" % (kind, a, b, a / b))


if __name__ == "__main__":
    main()
