"""The fleet index page in a real browser: one row per file in the order that needs a look
first, hostile names and texts shown as text, each report's row a link that opens that
machine's own page, the filter narrowing the rows, and every row there without scripting.

The folder is made of reports in the JSON format's shape and files that are none, then
indexed by the built qzreport (--index); every check reads the browser's DOM.

    fleet_index_page_test.py --chromium /usr/bin/chromium --qzreport build/bin/qzreport \
        --artifacts build/test-artifacts/browser [unittest arguments]
"""

import json
import os
import pathlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_browser import BrowserTest, run_browser_tests, type_filter_query  # noqa: E402

HOSTILE_HOST = "<img src=x onerror=\"window.qzInjected='host'\">\x1b[2J"
HOSTILE_FILE = "evil \"<b>\" javascript:x"
FINDING = {"rule": "oom-kill", "title": "Out of memory", "count": 2,
           "first": {"item": 1, "itemTitle": "System Log", "line": 1},
           "last": {"item": 1, "itemTitle": "System Log", "line": 2}, "details": [], "hint": ""}


def report(host, findings=None, cut=False):
    contents = ("...\n" if cut else "") + "kernel: started\nkernel: oom-kill\n"
    value = {
        "reportHeader": {"program": "qzreport", "version": "0.1", "hostName": host,
                         "reportTime": "2026-12-22T15:46:37Z", "systemLogStore": "journal"},
    }
    if findings is not None:
        value["findings"] = [dict(FINDING, severity=s) for s in findings]
    value["_items"] = [{"_name": "vek_messages_description", "source": "/var/log/vek",
                        "path": "/var/log/vek", "contents": contents}]
    value["_splitPercentage"] = 0.2
    return json.dumps(value)


def make_folder(directory, qzreport):
    folder = pathlib.Path(directory) / "fleet"
    files = {
        "web-1/report.json": report("web-1", findings=[]),
        "web-2/report.json": report("web-2", findings=["critical", "warning"]),
        "db-1/report.json": report("db-1", cut=True),
        HOSTILE_FILE + "/report.json": report(HOSTILE_HOST, findings=["error"]),
        "db-2/report.json": report("db-2")[:120],
        "db-3/run.json": json.dumps({"qzreportRun": {
            "host": "db-3", "status": "failed", "exitStatus": 1,
            "error": "qzreport: <script>window.qzInjected='error'</script>"}}),
        "notes.json": json.dumps({"note": "not a report"}),
    }
    for name, text in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    subprocess.run([qzreport, "--index", str(folder)], check=True, timeout=60)
    return folder


# State and host of each row, in order: the failed run, the damaged file, the reports by their
# findings (critical, then error, then cut items), then the foreign file.
ROWS = [
    ["failed run", "db-3"],
    ["damaged", "db-2"],
    ["look", "web-2"],
    ["look", HOSTILE_HOST.replace("\x1b", "\\x1b")],
    ["report", "db-1"],
    ["report", "web-1"],
    ["foreign", "-"],
]


class FleetIndexPageTest(BrowserTest):
    directory_prefix = "qz-fleet-page-"

    @classmethod
    def make_url(cls, directory):
        cls.folder = make_folder(directory, cls.options.qzreport)
        return (cls.folder / "index.html").as_uri()

    def visible_rows(self, page):
        return page.evaluate(
            "[...document.querySelectorAll('#qz-fleet tbody tr')].filter(r => !r.hidden)"
            ".map(r => [r.cells[0].textContent, r.cells[1].textContent])")

    def expect_rows_and_no_injected_element(self, page):
        self.assertEqual(self.visible_rows(page), ROWS)
        self.assertEqual(page.evaluate("document.querySelectorAll('img, b, tbody script').length"),
                         0)
        self.assertEqual(page.evaluate("document.scripts.length"), 1)
        self.assertIsNone(page.evaluate("window.qzInjected"))
        # The failed run's error line, shown as the text it is.
        self.assertEqual(page.evaluate(
            "document.querySelector('#qz-fleet tbody tr').cells[13].textContent"),
            "qzreport: <script>window.qzInjected='error'</script>")
        # Only the reports link to their pages, each a relative path beside its JSON.
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-fleet a')].map(a => a.getAttribute('href'))"),
            ["./web-2/report.html",
             "./evil%20%22%3Cb%3E%22%20javascript%3Ax/report.html",
             "./db-1/report.html", "./web-1/report.html"])

    def test_rows_need_a_look_first_and_every_text_stays_text(self):
        page = self.open_page()
        self.expect_rows_and_no_injected_element(page)
        self.assertEqual(page.evaluate("window.qzViolations"), [])
        self.assertEqual(page.requested_urls(), [self.url])
        self.assertFalse(page.evaluate("document.getElementById('qz-filter').hidden"))
        # Findings by severity, items cut and items of web-2's row.
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-fleet tbody tr')[2].cells]"
            ".slice(6, 12).map(c => c.textContent)"), ["1", "0", "1", "0", "0", "1"])
        # A report without findings says nothing of them.
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-fleet tbody tr')[4].cells]"
            ".slice(6, 12).map(c => c.textContent)"), ["-", "-", "-", "-", "1", "1"])
        page.screenshot(self.artifact("fleet_index_page.png"), full_page=True)

    def test_a_rows_link_opens_that_machines_own_page(self):
        page = self.open_page()
        for row, title in [(2, "Logs report: web-2, 2026-12-22T15:46:37Z"),
                           (3, "Logs report: " + HOSTILE_HOST.replace("\x1b", "\\x1b")
                            + ", 2026-12-22T15:46:37Z")]:
            with self.subTest(row=row):
                page.open(self.url)
                mark = self.browser.event_count()
                page.evaluate("document.querySelectorAll('#qz-fleet tbody tr')[%d]"
                              ".querySelector('a').click()" % row)
                self.browser.wait_for_event("Page.loadEventFired", page.session, after=mark)
                self.assertEqual(page.evaluate("document.title"), title)
                self.assertEqual(page.evaluate(
                    "[...document.querySelectorAll('#item-1 .log p')].map(p => p.textContent)"),
                    ["kernel: started", "kernel: oom-kill"])
                self.assertIsNone(page.evaluate("window.qzInjected"))
                page.screenshot(self.artifact("fleet_machine_page_%d.png" % row))

    def test_the_filter_narrows_the_rows(self):
        page = self.open_page()
        cases = [
            ("WEB-", [ROWS[2], ROWS[5]]),
            ("damaged", [ROWS[1]]),
            ("<img", [ROWS[3]]),
            ("qzinjected='error'", [ROWS[0]]),
            ("nowhere at all", []),
        ]
        for query, rows in cases:
            with self.subTest(query=query):
                type_filter_query(page, query)
                self.assertEqual(self.visible_rows(page), rows)
                self.assertEqual(page.evaluate(
                    "document.getElementById('qz-status').textContent"),
                    "%d of %d rows" % (len(rows), len(ROWS)))
                if query == "WEB-":
                    page.screenshot(self.artifact("fleet_index_page_filtered.png"))
        page.evaluate("document.getElementById('qz-query').value = ''")
        page.evaluate("document.getElementById('qz-query').dispatchEvent(new Event('input'))")
        self.assertEqual(self.visible_rows(page), ROWS)

    def test_without_scripting_every_row_is_there_and_only_the_filter_is_missing(self):
        page = self.open_page(scripting=False)
        self.expect_rows_and_no_injected_element(page)
        self.assertEqual(page.evaluate(
            "getComputedStyle(document.getElementById('qz-filter')).display"), "none")
        self.assertEqual(page.evaluate("document.title"),
                         "Fleet index: 4 reports, 2 failed or damaged, 7 files")
        page.screenshot(self.artifact("fleet_index_page_without_scripting.png"),
                        full_page=True)


if __name__ == "__main__":
    run_browser_tests("--qzreport")
