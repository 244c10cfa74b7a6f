"""A headless browser driven through its DevTools protocol over a pipe.

The browser is started with --remote-debugging-pipe: it reads commands on descriptor 3 and
writes replies and events on descriptor 4, each one JSON message ended by a NUL byte. No
port is opened and nothing is downloaded; the browser is the system's own. Every wait has a
deadline, so a browser that stops answering fails the caller instead of hanging it.

    with HeadlessBrowser("/usr/bin/chromium") as browser:
        page = browser.new_page()
        page.open("file:///tmp/report.html")
        title = page.evaluate("document.title")

The browser tests share the rest: BrowserTest, a test class with one browser and one
temporary folder for its pages; run_browser_tests, their command line and run; make_report_page, a
page made by the built page maker; type_filter_query, typing into a page's filter.
"""

import argparse
import base64
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest


class BrowserError(Exception):
    pass


class HeadlessBrowser:
    def __init__(self, executable, timeout=60.0, window=(1280, 900)):
        self.timeout = timeout
        self._profile = tempfile.mkdtemp(prefix="qz-browser-")
        self._next_id = 0
        self._replies = {}
        self._events = []
        self._lock = threading.Condition()
        self._closed = False
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        arguments = [
            executable,
            "--headless=new",
            "--remote-debugging-pipe",
            "--user-data-dir=" + self._profile,
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-default-apps",
            "--mute-audio",
            # No name resolves and no proxy is used: a page that tried to load anything from
            # outside would fail, and the tests see the attempt in the network events.
            "--host-resolver-rules=MAP * ~NOTFOUND",
            "--no-proxy-server",
            "--window-size=%d,%d" % window,
            "about:blank",
        ]
        # The browser's own sandbox refuses to start as root.
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")

        # The pipe ends may themselves be 3 or 4: move both out of the way before putting
        # them in place, and keep 3 and 4 open through the start of the child.
        def wire_descriptors():
            reading = os.dup(to_browser_read)
            writing = os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self._log = open(os.path.join(self._profile, "browser.log"), "wb")
        self._process = subprocess.Popen(
            arguments, stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            pass_fds=(3, 4, to_browser_read, from_browser_write), preexec_fn=wire_descriptors)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._reader = threading.Thread(target=self._read_messages, daemon=True)
        self._reader.start()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self._process.poll() is None:
            try:
                self.call("Browser.close", timeout=10)
            except BrowserError:
                pass
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        os.close(self._to_browser)
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)

    def _read_messages(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                break
            pending += chunk
            *messages, pending = pending.split(b"\0")
            with self._lock:
                for message in messages:
                    parsed = json.loads(message)
                    if "id" in parsed:
                        self._replies[parsed["id"]] = parsed
                    else:
                        self._events.append(parsed)
                self._lock.notify_all()
        with self._lock:
            self._closed = True
            self._lock.notify_all()
        os.close(self._from_browser)

    def call(self, method, params=None, session=None, timeout=None):
        """Sends one command and waits for its reply; its result, or BrowserError."""
        with self._lock:
            self._next_id += 1
            command_id = self._next_id
        message = {"id": command_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]
        deadline = time.monotonic() + (timeout or self.timeout)
        with self._lock:
            while command_id not in self._replies:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise BrowserError("no reply to %s" % method)
                self._lock.wait(left)
            reply = self._replies.pop(command_id)
        if "error" in reply:
            raise BrowserError("%s failed: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def wait_for_event(self, method, session=None, timeout=None, after=0):
        """The first event named `method` (of `session`) from position `after` on."""
        deadline = time.monotonic() + (timeout or self.timeout)
        with self._lock:
            while True:
                for event in self._events[after:]:
                    if event["method"] == method and event.get("sessionId") == session:
                        return event
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise BrowserError("no %s event" % method)
                self._lock.wait(left)

    def events(self, method, session=None):
        with self._lock:
            return [e for e in self._events
                    if e["method"] == method and e.get("sessionId") == session]

    def event_count(self):
        with self._lock:
            return len(self._events)

    def new_page(self, scripting=True):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        page.call("Page.enable")
        page.call("Runtime.enable")
        page.call("Network.enable")
        if not scripting:
            page.call("Emulation.setScriptExecutionDisabled", {"value": True})
        return page


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def call(self, method, params=None, timeout=None):
        return self.browser.call(method, params, self.session, timeout)

    def open(self, url, timeout=None):
        """Loads `url` and waits for its load event."""
        mark = self.browser.event_count()
        self.call("Page.navigate", {"url": url})
        self.browser.wait_for_event("Page.loadEventFired", self.session, timeout, after=mark)

    def evaluate(self, expression, timeout=None):
        """The value of a script expression in the page (awaited when it is a promise)."""
        result = self.call("Runtime.evaluate", {
            "expression": expression, "returnByValue": True, "awaitPromise": True,
        }, timeout)
        if "exceptionDetails" in result:
            raise BrowserError("script failed: %s" % json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_until(self, expression, timeout=None):
        """Polls a script expression until it is true."""
        deadline = time.monotonic() + (timeout or self.browser.timeout)
        while not self.evaluate(expression):
            if time.monotonic() > deadline:
                raise BrowserError("never became true: " + expression)
            time.sleep(0.05)

    def type_text(self, selector, text):
        """Focuses the element and types `text` into it as a user would."""
        self.evaluate("document.querySelector(%s).focus()" % json.dumps(selector))
        self.call("Input.insertText", {"text": text})

    def screenshot(self, path, full_page=False):
        params = {"format": "png"}
        if full_page:
            params["captureBeyondViewport"] = True
        data = self.call("Page.captureScreenshot", params)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def requested_urls(self):
        return [e["params"]["request"]["url"]
                for e in self.browser.events("Network.requestWillBeSent", self.session)]


# Records every Content-Security-Policy violation, before the page's own script runs.
VIOLATION_RECORDER = """
window.qzViolations = [];
document.addEventListener('securitypolicyviolation',
    e => window.qzViolations.push(e.violatedDirective + ' ' + e.blockedURI));
"""


def run_browser_tests(*tool_options):
    """Runs the main module's tests. Its command line: --chromium, each of `tool_options` (such
    as "--maker") and --artifacts, all required, which every BrowserTest reads as `options`;
    the rest goes to unittest (a test's name, say)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", required=True)
    for name in tool_options:
        parser.add_argument(name, required=True)
    parser.add_argument("--artifacts", required=True)
    BrowserTest.options, rest = parser.parse_known_args()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


class BrowserTest(unittest.TestCase):
    """Tests that share one browser: `directory`, a temporary folder (named from
    `directory_prefix`) made before the class's tests and removed after them; `url`, the page
    `make_url` makes in it; `browser`; and the artifacts folder, made, where `artifact` names
    a file."""

    options = None
    directory_prefix = "qz-browser-"

    @classmethod
    def make_url(cls, directory):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory(prefix=cls.directory_prefix)
        cls.url = cls.make_url(cls.directory.name)
        cls.browser = HeadlessBrowser(cls.options.chromium)
        os.makedirs(cls.options.artifacts, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.directory.cleanup()

    def artifact(self, name):
        """The path of the artifact file `name` (a screenshot, say)."""
        return os.path.join(self.options.artifacts, name)

    def open_page(self, url=None, scripting=True):
        """A new page of `url` (the class's page by default), loaded; with scripting, every
        policy violation is kept in window.qzViolations."""
        page = self.browser.new_page(scripting=scripting)
        if scripting:
            page.call("Page.addScriptToEvaluateOnNewDocument", {"source": VIOLATION_RECORDER})
        page.open(url or self.url)
        return page


def make_report_page(maker, directory, fixture, name):
    """The file URL of the page `maker` (the built report_page_maker) makes of `fixture`, a
    report in the JSON format's shape, as DIRECTORY/NAME.html beside its NAME.json."""
    report = pathlib.Path(directory) / (name + ".json")
    page = pathlib.Path(directory) / (name + ".html")
    # ensure_ascii writes a lone surrogate as the escape \ud800, which the maker reads back.
    report.write_text(json.dumps(fixture, ensure_ascii=True))
    subprocess.run([maker, str(report), str(page)], check=True, timeout=60)
    return page.as_uri()


def type_filter_query(page, query):
    """Types `query` into the page's filter as a user would, in place of what it held, and
    waits until the filter is done with it. The status is reset first, so that the wait sees
    this query's outcome, not the last one's."""
    page.evaluate("document.getElementById('qz-status').dataset.state = ''")
    page.evaluate("document.getElementById('qz-query').value = ''")
    page.type_text("#qz-query", query)
    page.wait_until("document.getElementById('qz-status').dataset.state === 'done'"
                    " && document.getElementById('qz-query').value === %s" % json.dumps(query))
