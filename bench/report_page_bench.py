#!/usr/bin/env python3
"""The HTML report of a large report in headless Chromium, against a plain page.

Opens the report page of one device registry item of --mib MiB (written by the built
report_page_bench_pages) and a plain page holding the same text in one <pre>, each in a
fresh tab, --runs times, and prints the median of each figure and the ratio report/plain:

  first paint      the first contentful paint, from the start of the navigation
  loaded           the load event's end: the whole page parsed and its script run
  longest task     the longest task of the main thread while loading (a freeze)
  filter           typing a word into the filter until its outcome is shown (includes the
                   filter's 150 ms pause after the last key); on the plain page, the least
                   a search can cost: the same regular expression over the <pre>'s text
  filter task      the longest main-thread task while filtering

    bench/report_page_bench.py --chromium /usr/bin/chromium \
        --pages build/bin/report_page_bench_pages --mib 50 --runs 3
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "browser"))
from headless_browser import HeadlessBrowser  # noqa: E402

OBSERVE_TASKS = """
window.qzTasks = [];
new PerformanceObserver(list => list.getEntries().forEach(e => window.qzTasks.push(e.duration)))
    .observe({type: 'longtask', buffered: true});
"""

LOAD_FIGURES = """
(() => {
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  const navigation = performance.getEntriesByType('navigation')[0];
  return {paint: paint ? paint.startTime : null, loaded: navigation.loadEventEnd,
          task: Math.max(0, ...window.qzTasks)};
})()
"""

REPORT_FILTER = """
new Promise(resolve => {
  window.qzTasks = [];
  const input = document.getElementById('qz-query');
  const status = document.getElementById('qz-status');
  status.dataset.state = '';
  const begin = performance.now();
  input.value = %r;
  input.dispatchEvent(new Event('input'));
  (function wait() {
    if (status.dataset.state === 'done') {
      requestAnimationFrame(() => resolve({filter: performance.now() - begin,
                                           task: Math.max(0, ...window.qzTasks),
                                           outcome: status.textContent}));
    } else {
      setTimeout(wait, 5);
    }
  })();
})
"""

PLAIN_FILTER = """
new Promise(resolve => {
  window.qzTasks = [];
  const begin = performance.now();
  const text = document.querySelector('pre').textContent;
  const pattern = new RegExp(%r, 'gi');
  let matches = 0;
  while (pattern.exec(text) !== null) matches++;
  requestAnimationFrame(() => setTimeout(() => resolve({filter: performance.now() - begin,
      task: Math.max(0, ...window.qzTasks), outcome: matches + ' matches'}), 60));
})
"""


def measure(browser, url, filter_script, word):
    page = browser.new_page()
    page.call("Page.addScriptToEvaluateOnNewDocument", {"source": OBSERVE_TASKS})
    page.open(url, timeout=300)
    # Long tasks are reported a little after they end.
    page.evaluate("new Promise(r => setTimeout(r, 200))")
    figures = page.evaluate(LOAD_FIGURES)
    filtered = page.evaluate(filter_script % word, timeout=300)
    page.call("Page.close")
    return {"first paint": figures["paint"], "loaded": figures["loaded"],
            "longest task": figures["task"], "filter": filtered["filter"],
            "filter task": filtered["task"], "outcome": filtered["outcome"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--pages", required=True)
    parser.add_argument("--mib", type=int, default=50)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--word", default="rareword")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="qz-page-bench-") as directory:
        sizes = subprocess.run([options.pages, directory, str(options.mib)], check=True,
                               capture_output=True, text=True).stdout.split()
        print("report page %.1f MB, plain page %.1f MB" % (int(sizes[0]) / 1e6,
                                                           int(sizes[1]) / 1e6))
        results = {"report": [], "plain": [], "levels": []}
        with HeadlessBrowser(options.chromium, timeout=300) as browser:
            for _ in range(options.runs):
                results["report"].append(measure(
                    browser, "file://%s/report.html" % directory, REPORT_FILTER, options.word))
                results["plain"].append(measure(
                    browser, "file://%s/plain.html" % directory, PLAIN_FILTER, options.word))
                results["levels"].append(measure(
                    browser, "file://%s/levels.html" % directory, REPORT_FILTER, options.word))
    print("outcome: report: %s; plain: %s" % (results["report"][0]["outcome"],
                                              results["plain"][0]["outcome"]))
    print("%-14s %12s %12s %8s" % ("figure (ms)", "report", "plain", "ratio"))
    for figure in ("first paint", "loaded", "longest task", "filter", "filter task"):
        report = statistics.median(r[figure] for r in results["report"])
        plain = statistics.median(r[figure] for r in results["plain"])
        if figure == "filter task":
            # The plain page's search runs inside the benchmark's own evaluation, which the
            # browser does not report as a task of the page.
            print("%-14s %12.0f %12s %8s" % (figure, report, "-", "-"))
            continue
        print("%-14s %12.0f %12.0f %8.2f" % (figure, report, plain, report / plain))
    # The same report with its large item's lines marked by level, against the report.
    print("%-14s %12s %12s %8s" % ("with levels", "levels", "report", "ratio"))
    for figure in ("first paint", "loaded", "longest task", "filter"):
        levels = statistics.median(r[figure] for r in results["levels"])
        report = statistics.median(r[figure] for r in results["report"])
        print("%-14s %12.0f %12.0f %8.2f" % (figure, levels, report, levels / report))


if __name__ == "__main__":
    main()
