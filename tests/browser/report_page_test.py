"""The HTML report page in a real browser: hostile log text stays text, the filter narrows
and highlights, and the page reads the same with scripting off.

Each fixture is a report in the JSON format's shape, turned into a page by the built page
maker with the host's own renderer; every check reads the browser's DOM.

    report_page_test.py --chromium /usr/bin/chromium --maker build/bin/report_page_maker \
        --artifacts build/test-artifacts/browser [unittest arguments]
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_browser import (  # noqa: E402
    BrowserTest, make_report_page, run_browser_tests, type_filter_query)

# Each hostile line of the store item and the text the page must show for it.
HOSTILE_LINES = [
    ("</pre><script>window.qzInjected = 'pre'</script>",
     "</pre><script>window.qzInjected = 'pre'</script>"),
    ("<img src=x onerror=\"window.qzInjected = 'img'\">",
     "<img src=x onerror=\"window.qzInjected = 'img'\">"),
    ("<a href=\"javascript:window.qzInjected='link'\">open</a> javascript:void(0)",
     "<a href=\"javascript:window.qzInjected='link'\">open</a> javascript:void(0)"),
    ("</script><script>window.qzInjected = 'script'</script>",
     "</script><script>window.qzInjected = 'script'</script>"),
    ("&amp; &lt;b&gt; are texts, not references", "&amp; &lt;b&gt; are texts, not references"),
    ("a lone \ud800 surrogate", "a lone \ufffd surrogate"),
    ("a NUL \x00 in the middle", "a NUL \\x00 in the middle"),
    ("\x1b[31mred\x1b[0m bell\x07 backspace\x08 return\r delete\x7f csi\x9b",
     "\\x1b[31mred\\x1b[0m bell\\x07 backspace\\x08 return\\x0d delete\\x7f csi\\u009b"),
    ("a CR LF line end\r", "a CR LF line end"),
    ("line\u2028separator and\u2029paragraph", "line\u2028separator and\u2029paragraph"),
    ("a\ttab", "a\ttab"),
]

HOSTILE_TITLE = "</script><b id=\"injected-title\">bold</b>"
# A line far wider than the window, without a space to break at, longer than the page's
# pieces of 1024 characters, with a word across the first piece's end.
LONG_LINE = "0123456789abcdef" * 63 + "0123456789ab" + "STRADDLE" + "cdef" * 144
HOSTILE_SOURCE = "\"><img src=x onerror=\"window.qzInjected='source'\">"

FIXTURE = {
    "reportHeader": {
        "program": "qzreport", "version": "0.1", "hostName": "test-host <b>\x1b[2J",
        "kernelRelease": "6.1.0-test", "reportTime": "2026-12-22T15:46:37Z",
        "systemLogStore": "native", "systemLogStorePlace": "/var/log/vek",
    },
    "_items": [
        {"_name": "vek_messages_description", "source": "/var/log/vek",
         "description": "vek_messages_description", "path": "/var/log/vek",
         "size": "1.1 KB", "byteSize": 1100,
         "contents": "\n".join(line for line, _ in HOSTILE_LINES)},
        {"_name": "mail_log_description", "source": "/var/log/mail.log",
         "description": "mail_log_description", "path": "/var/log/mail.log",
         "size": "5.1 KB", "byteSize": 5120, "lastModified": 1797954397,
         "contents": "...\nsmtpd: disk almost full\nsmtpd: delivered\n"
                     "Dec 22, 2026, 3:46:37\u202fPM smtpd: queued\n"},
        {"_name": "ioreg_output_description", "source": "/usr/sbin/ioreg -lxw0",
         "description": "ioreg_output_description", "size": "43 bytes", "byteSize": 43,
         "contents": "+-o Root\n  +-o Disk0 <class BlockDevice>\n  +-o DISK1\n"},
        {"_name": HOSTILE_TITLE, "source": HOSTILE_SOURCE, "size": "2 bytes", "byteSize": 2,
         "contents": "ok\n" + LONG_LINE},
    ],
    "_splitPercentage": 0.2,
}

TITLES = ["System Log", "Mail Log", "Device Registry", HOSTILE_TITLE]


# A store item whose lines carry levels (the module's facts, as the JSON header's coverage
# holds them): the truncation marker without one, then info, warning, err (two lines: its
# message spans them), crit and debug; and a file item without levels.
LEVELS_FIXTURE = {
    "reportHeader": {"program": "qzreport", "hostName": "levels-host",
                     "coverage": {"vek_messages_description": {
                         "messagesKept": 5, "lineLevels": "-1 1 6 1 4 1 3 2 2 1 7 1"}}},
    "_items": [
        {"_name": "vek_messages_description", "source": "/var/log/vek",
         "description": "vek_messages_description", "path": "/var/log/vek",
         "size": "1 KB", "byteSize": 100,
         "contents": "...\ninfo line\nwarning line\nerr line\nits second line\n"
                     "crit line\ndebug line"},
        {"_name": "mail_log_description", "source": "/var/log/mail.log",
         "description": "mail_log_description", "path": "/var/log/mail.log",
         "size": "12 bytes", "byteSize": 12, "contents": "a mail line\n"},
    ],
    "_splitPercentage": 0.2,
}


class ReportPageTest(BrowserTest):
    directory_prefix = "qz-page-"

    @classmethod
    def make_url(cls, directory):
        return make_report_page(cls.options.maker, directory, FIXTURE, "hostile_report")

    def open_levels_page(self):
        return self.open_page(make_report_page(self.options.maker, self.directory.name,
                                               LEVELS_FIXTURE, "levels_report"))

    def line_texts(self, page, item):
        return page.evaluate(
            "[...document.querySelectorAll('#item-%d .log p')].map(p => p.textContent)" % item)

    def expect_contents_shown_exactly(self, page):
        self.assertEqual(self.line_texts(page, 1), [shown for _, shown in HOSTILE_LINES])
        self.assertEqual(self.line_texts(page, 3),
                         ["+-o Root", "  +-o Disk0 <class BlockDevice>", "  +-o DISK1"])
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-summary tbody a')].map(a => a.textContent)"),
            TITLES)
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-summary tbody tr')]"
            ".map(r => r.cells[1].textContent)")[3], HOSTILE_SOURCE)
        self.assertEqual(page.evaluate("document.querySelector('#item-4 h2 .title').textContent"),
                         HOSTILE_TITLE)

    def expect_no_element_from_the_contents(self, page):
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('.log *')].filter(e => !e.matches("
            "'div.chunk, p, span.ctl, span.cut, span.pieces, span.piece')).length"), 0)
        self.assertEqual(page.evaluate("document.querySelectorAll('img, b, pre').length"), 0)
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('a')].map(a => a.getAttribute('href'))"),
            ["#item-1", "#item-2", "#item-3", "#item-4"])
        self.assertEqual(page.evaluate("document.scripts.length"), 2)

    def test_hostile_lines_show_as_text_and_run_nothing(self):
        page = self.open_page()
        self.expect_contents_shown_exactly(page)
        self.expect_no_element_from_the_contents(page)
        self.assertIsNone(page.evaluate("window.qzInjected"))
        self.assertEqual(page.evaluate("window.qzViolations"), [])
        # The page's own script ran: it showed the filter box.
        self.assertFalse(page.evaluate("document.getElementById('qz-filter').hidden"))
        self.assertEqual(page.requested_urls(), [self.url])
        # The long line wraps inside its block: it is several lines high, nothing sticks out.
        self.assertEqual(self.line_texts(page, 4), ["ok", LONG_LINE])
        self.assertGreaterEqual(page.evaluate(
            "(() => { const [short, long] = document.querySelectorAll('#item-4 .log p');"
            " return long.offsetHeight / short.offsetHeight; })()"), 3)
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('.log')].filter(l => l.scrollWidth > l.clientWidth)"
            ".length"), 0)
        page.screenshot(self.artifact("report_page.png"))

    def test_a_long_line_is_one_line_laid_out_in_pieces(self):
        page = self.open_page()
        self.assertEqual(self.line_texts(page, 4), ["ok", LONG_LINE])
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#item-4 .log p')[1].children]"
            ".map(g => [getComputedStyle(g).display, g.children.length])"), [["block", 2]])
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#item-4 .piece')].map(p => p.textContent.length)"),
            [1024, len(LONG_LINE) - 1024])
        # The filter finds a word across two pieces and highlights it whole.
        page.type_text("#qz-query", "straddle")
        page.wait_until("document.getElementById('qz-status').dataset.state === 'done'")
        self.assertEqual(page.evaluate(
            "[...CSS.highlights.get('qz-match')].map(r => r.toString())"), ["STRADDLE"])
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('section.item')].filter(s => !s.hidden)"
            ".map(s => s.querySelector('h2 .title').textContent)"), [HOSTILE_TITLE])
        page.evaluate("document.getElementById('item-4').scrollIntoView()")
        page.screenshot(self.artifact("report_page_long_line.png"))

    def test_the_filter_narrows_the_rows_and_highlights_the_matches(self):
        page = self.open_page()
        cases = [
            # query, titles of the rows still shown, texts highlighted
            ("disk", ["Mail Log", "Device Registry"], ["disk", "Disk", "DISK"]),
            # Found in the hostile title alone, through the page's data block.
            ("<b id=", [HOSTILE_TITLE], []),
            # Typed in capitals: the filter ignores case, the highlight is the page's text.
            ("\\x1B[31m", ["System Log"], ["\\x1b[31m"]),
            ("nowhere at all", [], []),
            # A typed space finds the narrow no-break space a locale puts before PM.
            ("3:46:37 PM", ["Mail Log"], ["3:46:37\u202fPM"]),
        ]
        for query, titles, highlighted in cases:
            with self.subTest(query=query):
                type_filter_query(page, query)
                self.assertEqual(page.evaluate(
                    "[...document.querySelectorAll('#qz-summary tbody tr')]"
                    ".filter(r => !r.hidden).map(r => r.cells[0].textContent)"), titles)
                self.assertEqual(page.evaluate(
                    "[...document.querySelectorAll('section.item')].filter(s => !s.hidden)"
                    ".map(s => s.querySelector('h2 .title').textContent)"), titles)
                self.assertEqual(page.evaluate(
                    "[...CSS.highlights.get('qz-match')].map(r => r.toString())"), highlighted)
                if query == "disk":
                    page.evaluate("document.getElementById('item-3').scrollIntoView()")
                    page.screenshot(self.artifact("report_page_filtered.png"))
        page.evaluate("document.getElementById('qz-query').value = ''")
        page.type_text("#qz-query", "")
        page.evaluate("document.getElementById('qz-query')"
                      ".dispatchEvent(new Event('input'))")
        page.wait_until("document.getElementById('qz-status').dataset.state === 'idle'")
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-summary tbody tr')].filter(r => r.hidden).length"),
            0)

    def test_lines_of_warning_and_worse_are_marked_and_the_level_choice_narrows_them(self):
        page = self.open_levels_page()
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#item-1 .log p')].map(p => p.className)"),
            ["", "", "sev-warn", "sev-err", "sev-err", "sev-err", ""])
        self.assertEqual(page.evaluate("document.querySelector('#item-1 .legend').textContent"),
                         "Marked lines: warningerror or worse")
        self.assertIsNone(page.evaluate("document.querySelector('#item-2 .legend')"))
        # The marks are a quiet bar at the line's start, in two colours.
        shadows = page.evaluate(
            "[...document.querySelectorAll('#item-1 .log p')].map(p => getComputedStyle(p)"
            ".boxShadow)")
        self.assertEqual(shadows[0], "none")
        self.assertNotEqual(shadows[2], "none")
        self.assertNotEqual(shadows[3], shadows[2])
        self.assertEqual(page.evaluate("window.qzViolations"), [])
        shown = ("[...document.querySelectorAll('.log p')].filter(p => p.offsetParent !== null)"
                 ".map(p => p.textContent)")
        for choice, lines in [
                ("err", ["err line", "its second line", "crit line", "a mail line"]),
                ("warning", ["warning line", "err line", "its second line", "crit line",
                             "a mail line"]),
                ("", ["...", "info line", "warning line", "err line", "its second line",
                      "crit line", "debug line", "a mail line"])]:
            with self.subTest(choice=choice):
                page.evaluate("(() => { const s = document.getElementById('qz-level');"
                              " s.value = %s; s.dispatchEvent(new Event('change')); })()"
                              % json.dumps(choice))
                self.assertEqual(page.evaluate(shown), lines)
                if choice == "err":
                    page.screenshot(self.artifact("report_page_levels.png"))
        # A page without levels offers no level choice.
        plain = self.open_page()
        self.assertIsNone(plain.evaluate("document.getElementById('qz-level')"))

    def filter_with(self, page, query, mode="items", match_case=False, regexp=False):
        page.evaluate("(() => { document.getElementById('qz-mode').value = %s;"
                      " document.getElementById('qz-case').checked = %s;"
                      " document.getElementById('qz-regexp').checked = %s;"
                      " const s = document.getElementById('qz-status'); s.dataset.state = '';"
                      " const q = document.getElementById('qz-query'); q.value = %s;"
                      " q.dispatchEvent(new Event('input')); })()"
                      % (json.dumps(mode), json.dumps(match_case), json.dumps(regexp),
                         json.dumps(query)))
        page.wait_until("['done', 'error'].includes("
                        "document.getElementById('qz-status').dataset.state)")

    def test_the_filter_shows_matching_lines_with_context_by_case_and_pattern(self):
        page = self.open_levels_page()
        shown = ("[...document.querySelectorAll('section.item')].filter(s => !s.hidden)"
                 ".flatMap(s => [...s.querySelectorAll('.log p')]"
                 ".filter(p => p.offsetParent !== null).map(p => p.textContent))")
        highlighted = "[...CSS.highlights.get('qz-match')].map(r => r.toString())"
        cases = [
            # query, mode, case, pattern: the lines on screen, the texts highlighted
            ("crit", "lines", False, False,
             ["err line", "its second line", "crit line", "debug line"], ["crit"]),
            ("INFO", "lines", False, False, ["...", "info line", "warning line", "err line"],
             ["info"]),
            ("INFO", "lines", True, False, [], []),
            ("^(warning|crit) line$", "items", False, True,
             ["...", "info line", "warning line", "err line", "its second line", "crit line",
              "debug line"], ["warning line", "crit line"]),
            ("li.e$", "lines", True, True,
             ["...", "info line", "warning line", "err line", "its second line", "crit line",
              "debug line", "a mail line"], ["line"] * 7),
            # A pattern that matches the empty text everywhere finds nothing to show.
            ("x*", "lines", False, True, [], []),
        ]
        for query, mode, match_case, regexp, lines, marks in cases:
            with self.subTest(query=query, mode=mode, match_case=match_case):
                self.filter_with(page, query, mode, match_case, regexp)
                self.assertEqual(page.evaluate(shown), lines)
                self.assertEqual(page.evaluate(highlighted), marks)
                if query == "crit":
                    page.screenshot(self.artifact("report_page_lines.png"))
        # A pattern the browser refuses is shown as such, and searches nothing.
        self.filter_with(page, "(unclosed", "lines", False, True)
        self.assertEqual(page.evaluate("document.getElementById('qz-status').dataset.state"),
                         "error")
        self.assertTrue(page.evaluate(
            "document.getElementById('qz-status').textContent.startsWith('Bad pattern: ')"))
        self.assertEqual(page.evaluate(
            "document.getElementById('qz-query').getAttribute('aria-invalid')"), "true")
        page.screenshot(self.artifact("report_page_bad_pattern.png"))
        # Back to the items mode, every line of a matching item shows again.
        self.filter_with(page, "mail")
        self.assertEqual(page.evaluate(shown), ["a mail line"])
        self.assertIsNone(page.evaluate(
            "document.getElementById('qz-query').getAttribute('aria-invalid')"))
        self.assertEqual(page.evaluate("window.qzViolations"), [])

    def test_typing_in_the_lines_mode_of_a_large_report_runs_no_long_task(self):
        lines = ["entry %d of the journal, from app%d" % (n, n % 7) for n in range(200000)]
        big = {
            "reportHeader": {"program": "qzreport"},
            "_items": [{"_name": "vek_messages_description", "source": "/var/log/vek",
                        "size": "9 MB", "byteSize": 9000000, "contents": "\n".join(lines)}],
            "_splitPercentage": 0.2,
        }
        page = self.browser.new_page(scripting=True)
        page.open(make_report_page(self.options.maker, self.directory.name, big, "large_report"))
        page.evaluate("window.qzTasks = []; new PerformanceObserver(l => l.getEntries()"
                      ".forEach(e => window.qzTasks.push(e.duration)))"
                      ".observe({type: 'longtask'})")
        page.evaluate("document.getElementById('qz-mode').value = 'lines'")
        # Each part typed as a person would, each search seen to its end: the first one shows
        # 11,111 lines with their context, which the next ones hide again. A machine busy
        # with other work can stretch any task once; a search that blocks does so in every
        # round, so one round of three without a long task passes.
        rounds = []
        for _ in range(3):
            page.evaluate("window.qzTasks = []")
            page.evaluate("document.getElementById('qz-query').value = ''")
            typed = ""
            for text in ["entry 19", "999", " of"]:
                typed += text
                page.evaluate("document.getElementById('qz-status').dataset.state = ''")
                page.type_text("#qz-query", text)
                page.wait_until("document.getElementById('qz-status').dataset.state === 'done'"
                                " && document.getElementById('qz-status').textContent !== ''"
                                " && document.getElementById('qz-query').value === %s"
                                % json.dumps(typed), timeout=60)
                page.evaluate("new Promise(r => requestAnimationFrame(() => setTimeout(r, 50)))")
            self.assertEqual(page.evaluate(
                "[...document.querySelectorAll('.log p')].filter(p => p.offsetParent !== null)"
                ".map(p => p.textContent)"),
                ["entry %d of the journal, from app%d" % (n, n % 7) for n in range(19997, 20002)])
            rounds.append(page.evaluate("window.qzTasks.filter(d => d > 50)"))
            if not rounds[-1]:
                break
        self.assertEqual(rounds[-1], [], "long tasks in every round: %s" % rounds)
        # The observer does see a long task: one of 80 ms made on purpose is counted.
        page.evaluate("setTimeout(() => { const end = performance.now() + 80;"
                      " while (performance.now() < end) {} }, 0)")
        page.wait_until("window.qzTasks.some(d => d > 50)")

    def test_without_scripting_everything_is_readable_and_only_the_filter_is_missing(self):
        page = self.open_page(scripting=False)
        self.expect_contents_shown_exactly(page)
        self.expect_no_element_from_the_contents(page)
        self.assertTrue(page.evaluate("document.getElementById('qz-filter').hidden"))
        self.assertEqual(page.evaluate(
            "getComputedStyle(document.getElementById('qz-filter')).display"), "none")
        self.assertEqual(page.evaluate("document.querySelector('#item-2 .cut').textContent"),
                         "...")
        self.assertEqual(page.evaluate("document.title"),
                         "Logs report: test-host <b>\\x1b[2J, 2026-12-22T15:46:37Z")
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-header dd')].map(d => d.textContent)"),
            ["qzreport", "0.1", "test-host <b>\\x1b[2J", "6.1.0-test", "2026-12-22T15:46:37Z",
             "native", "/var/log/vek"])
        # The summary: a store item, a cut file item, a command item and the hostile one.
        self.assertEqual(page.evaluate(
            "[...document.querySelectorAll('#qz-summary tbody tr')]"
            ".map(r => [...r.cells].map(c => c.textContent))"), [
                ["System Log", "/var/log/vek", "1.1 KB", "", ""],
                ["Mail Log", "/var/log/mail.log", "5.1 KB", "2026-12-22 15:46:37 UTC", "cut"],
                ["Device Registry", "/usr/sbin/ioreg -lxw0", "43 bytes", "", ""],
                [HOSTILE_TITLE, HOSTILE_SOURCE, "2 bytes", "", ""],
            ])
        page.screenshot(self.artifact("report_page_without_scripting.png"),
                        full_page=True)


if __name__ == "__main__":
    run_browser_tests("--maker")
