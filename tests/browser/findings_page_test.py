"""The report page's findings in a real browser: a finding's link leads to its line, which is
marked and scrolled into view even deep in a long item, the findings' own style is allowed
by the page's policy, and a hostile detail stays text.

    findings_page_test.py --chromium /usr/bin/chromium --maker build/bin/report_page_maker \
        --artifacts build/test-artifacts/browser [unittest arguments]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_browser import BrowserTest, make_report_page, run_browser_tests  # noqa: E402

KERNEL_LINES = ["[%6d.000001] usb 1-%d: new high-speed USB device number %d using xhci_hcd"
                % (i, i % 9, i % 30) for i in range(1, 1201)]
KERNEL_LINES[849] = ("[   850.000001] Out of memory: Killed process 4242 (postgres) "
                     "total-vm:1048576kB")
KERNEL_LINES[99] = "[   100.000001] Out of memory: Killed process 77 (<img src=x onerror=alert(1)>)"
HOSTILE_DETAIL = "<img src=x onerror=\"window.qzInjected='detail'\"> (pid 77)"

FIXTURE = {
    "reportHeader": {
        "program": "qzreport", "version": "0.1", "hostName": "web3",
        "kernelRelease": "6.1.0-test", "reportTime": "2026-12-24T14:02:11Z",
        "systemLogStore": "native", "systemLogStorePlace": "/var/log/vek",
    },
    "findings": [
        {"rule": "oom-kill", "title": "The out-of-memory killer ended a process",
         "severity": "critical", "count": 2,
         "first": {"item": 1, "itemTitle": "Kernel Log", "line": 100},
         "last": {"item": 1, "itemTitle": "Kernel Log", "line": 850},
         "details": [HOSTILE_DETAIL, "postgres (pid 4242)"],
         "hint": "Memory ran out; check which process grew."},
        {"rule": "no-space", "title": "No space left on a device", "severity": "error",
         "count": 1, "first": {"item": 2, "itemTitle": "Mail Log", "line": 2},
         "last": {"item": 2, "itemTitle": "Mail Log", "line": 2}},
    ],
    "_items": [
        {"_name": "kernel_log_description", "source": "/var/log/vek",
         "size": "90 KB", "byteSize": 92160, "contents": "\n".join(KERNEL_LINES) + "\n"},
        {"_name": "mail_log_description", "source": "/var/log/mail.log",
         "size": "120 bytes", "byteSize": 120,
         "contents": "smtpd: connect\nlocal: cannot write: No space left on device\nsmtpd: done\n"},
    ],
    "_splitPercentage": 0.2,
}


class FindingsPageTest(BrowserTest):
    directory_prefix = "qz-findings-"

    @classmethod
    def make_url(cls, directory):
        return make_report_page(cls.options.maker, directory, FIXTURE, "report")

    def test_a_findings_link_leads_to_its_marked_line(self):
        page = self.open_page()
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-findings tbody tr')].map(r => r.dataset.rule)"),
            ["oom-kill", "no-space"])
        # The section comes before the summary.
        self.assertTrue(page.evaluate(
            "!!(document.getElementById('qz-findings').compareDocumentPosition("
            "document.getElementById('qz-summary')) & Node.DOCUMENT_POSITION_FOLLOWING)"))
        self.assertEqual(page.evaluate("window.scrollY"), 0)
        page.evaluate("document.querySelector('#qz-findings a[href=\"#item-1-line-850\"]').click()")
        page.wait_until("location.hash === '#item-1-line-850'")
        page.wait_until("(() => { const r = document.getElementById('item-1-line-850')"
                        ".getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()")
        line = "document.getElementById('item-1-line-850')"
        self.assertEqual(page.evaluate(line + ".dataset.n"), "850")
        self.assertIn("Killed process 4242 (postgres)", page.evaluate(line + ".textContent"))
        self.assertTrue(page.evaluate(line + ".matches(':target')"))
        # Marked by the findings' style, which the page's policy lets apply: the target line
        # has its outline, a marked line its background, an ordinary line neither.
        self.assertEqual(page.evaluate("getComputedStyle(%s).outlineStyle" % line), "solid")
        marked = page.evaluate(
            "getComputedStyle(document.getElementById('item-1-line-100')).backgroundColor")
        plain = page.evaluate(
            "getComputedStyle(document.querySelector('#item-1 p[data-n=\"101\"]')).backgroundColor")
        self.assertNotEqual(marked, plain)
        self.assertEqual(page.evaluate("window.qzViolations"), [])
        page.screenshot(self.artifact("findings_link_followed.png"))

        # The other finding's link leads to the other item's line.
        page.evaluate("document.querySelector('#qz-findings a[href=\"#item-2-line-2\"]').click()")
        page.wait_until("location.hash === '#item-2-line-2'")
        self.assertEqual(page.evaluate(
            "document.getElementById('item-2-line-2').textContent"),
            "local: cannot write: No space left on device")

    def test_the_findings_texts_stay_text(self):
        page = self.open_page()
        self.assertIsNone(page.evaluate("window.qzInjected"))
        self.assertEqual(page.evaluate("document.querySelectorAll('img').length"), 0)
        self.assertEqual(page.evaluate(
            "document.querySelector('#qz-findings tbody tr').cells[5].textContent"),
            HOSTILE_DETAIL + ", postgres (pid 4242)")
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-findings tbody tr')[0].cells]"
            ".map(c => c.textContent).slice(0, 5)"),
            ["critical", "The out-of-memory killer ended a process oom-killMemory ran out; "
             "check which process grew.", "2", "Kernel Log, line 100", "Kernel Log, line 850"])
        page.screenshot(self.artifact("findings_section.png"))


if __name__ == "__main__":
    run_browser_tests("--maker")
