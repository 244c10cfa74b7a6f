"""The Ansible role and playbook run for real: ansible-playbook against an inventory of
several hosts on this machine (local connections, each with its own variables and its own
temporary folder), one of them made to fail. Every other report is fetched, the failed one is
reported with qzreport's error line, the fleet index is built over them, check mode changes
nothing and --limit reports only the hosts it names.

    fleet_playbook_test.py --bin build/bin --playbook packaging/ansible/qzreport.yml
"""

import argparse
import hashlib
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None


def tree(folder):
    """Every file under the folder with a digest of its bytes."""
    folder = pathlib.Path(folder)
    if not folder.exists():
        return {}
    return {str(p.relative_to(folder)): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(folder.rglob("*")) if p.is_file()}


class FleetPlaybookTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="qz-ansible-")
        cls.root = pathlib.Path(cls.temp.name)
        cls.bin = pathlib.Path(OPTIONS.bin).resolve()
        (cls.root / "ansible.cfg").write_text("")
        for host in ("web-1", "web-2", "db-1", "web-3", "fail-1"):
            (cls.root / "hosts" / host).mkdir(parents=True)
        cls.result = cls.play(cls.root / "fleet")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    @classmethod
    def inventory(cls, fetch_dir):
        hosts = cls.root / "hosts"
        seeded = str(cls.bin / "qztest_module_with_seeded_report.so")
        inventory = {"all": {
            "vars": {
                "ansible_connection": "local",
                "ansible_python_interpreter": "{{ ansible_playbook_python }}",
                "qzreport_install": False,
                "qzreport_program": str(cls.bin / "qzreport"),
                "qzreport_index_program": str(cls.bin / "qzreport"),
                "qzreport_fetch_dir": str(fetch_dir),
            },
            "hosts": {
                # The play's catalogue and narrowing reach qzreport as its options.
                "web-1": {"qzreport_remote_temp": str(hosts / "web-1"),
                          "qzreport_catalogue": "linux", "qzreport_since": "-1d",
                          "qzreport_priority": "err"},
                "web-2": {"qzreport_remote_temp": str(hosts / "web-2"), "qzreport_redact": True,
                          "qzreport_extra_args": ["--plugin", seeded]},
                "db-1": {"qzreport_remote_temp": str(hosts / "db-1"),
                         "qzreport_extra_args": ["--plugin", seeded]},
                "web-3": {"qzreport_remote_temp": str(hosts / "web-3"), "qzreport_format": "html"},
                # A module that is not there: qzreport fails with its one error line.
                "fail-1": {"qzreport_remote_temp": str(hosts / "fail-1"),
                           "qzreport_extra_args": ["--plugin", str(cls.root / "missing.so")]},
            },
        }}
        path = cls.root / "inventory.json"
        path.write_text(json.dumps(inventory))
        return path

    @classmethod
    def play(cls, fetch_dir, *arguments):
        environment = dict(os.environ)
        environment.update({
            "ANSIBLE_CONFIG": str(cls.root / "ansible.cfg"),
            "ANSIBLE_HOME": str(cls.root / "ansible-home"),
            "ANSIBLE_LOCAL_TEMP": str(cls.root / "ansible-local"),
            "ANSIBLE_REMOTE_TEMP": str(cls.root / "ansible-remote"),
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_RETRY_FILES_ENABLED": "0",
            "ANSIBLE_HOST_KEY_CHECKING": "0",
            # Started in the test's folder, as a shell would start it there.
            "PWD": str(cls.root),
        })
        return subprocess.run(
            ["ansible-playbook", "-i", str(cls.inventory(fetch_dir)), os.path.abspath(OPTIONS.playbook),
             "-e", "qzreport_become=false", *arguments],
            env=environment, cwd=cls.root, capture_output=True, text=True, timeout=300)

    def run_record(self, host):
        return json.loads((self.root / "fleet" / host / "run.json").read_text())["qzreportRun"]

    def test_every_report_is_fetched_and_the_failed_host_says_why(self):
        output = self.result.stdout + self.result.stderr
        # ansible-playbook's status for a play in which a host failed.
        self.assertEqual(self.result.returncode, 2, output)
        fleet = self.root / "fleet"
        for host, report in [("web-1", "report.json"), ("web-2", "report.json"),
                             ("db-1", "report.json"), ("web-3", "report.html")]:
            with self.subTest(host=host):
                # Beside a JSON report, the index has made its page.
                files = [report, "run.json"] + (["report.html"] if report == "report.json" else [])
                self.assertEqual(sorted(os.listdir(fleet / host)), sorted(files))
                record = self.run_record(host)
                self.assertEqual((record["status"], record["exitStatus"], record["report"]),
                                 ("ok", 0, report))
        self.assertTrue((fleet / "web-3" / "report.html").read_text().startswith(
            "<!DOCTYPE html>\n"))
        for host in ("web-1", "web-2", "db-1"):
            report = json.loads((fleet / host / "report.json").read_text())
            self.assertEqual(report["reportHeader"]["program"], "qzreport")
        # Each host's own variables: web-1's catalogue, and the redacted one holds none of the
        # seeded secrets.
        web1 = json.loads((fleet / "web-1" / "report.json").read_text())
        self.assertEqual(web1["reportHeader"]["catalogue"], "linux")
        self.assertNotIn("catalogue", json.loads(
            (fleet / "db-1" / "report.json").read_text())["reportHeader"])
        self.assertIn("S3cretPassw0rd", (fleet / "db-1" / "report.json").read_text())
        self.assertNotIn("S3cretPassw0rd", (fleet / "web-2" / "report.json").read_text())

        self.assertEqual(os.listdir(fleet / "fail-1"), ["run.json"])
        failed = self.run_record("fail-1")
        self.assertEqual((failed["status"], failed["exitStatus"]), ("failed", 1))
        self.assertTrue(failed["error"].startswith("qzreport: cannot load reporter module '"),
                        failed)
        # The play says so for that host, with the same line, and only for it.
        self.assertIn("fatal: [fail-1]: FAILED!", output)
        self.assertIn(failed["error"], output)
        self.assertRegex(output, r"fail-1\s+: ok=\d+\s+changed=\d+\s+unreachable=0\s+failed=1")
        for host in ("web-1", "web-2", "db-1", "web-3"):
            self.assertRegex(output, host + r"\s+: ok=\d+\s+changed=\d+\s+unreachable=0\s+failed=0")

    def test_no_temporary_file_is_left_on_any_host(self):
        for host in ("web-1", "web-2", "db-1", "web-3", "fail-1"):
            with self.subTest(host=host):
                self.assertEqual(os.listdir(self.root / "hosts" / host), [])

    def test_the_index_is_built_over_the_fetched_reports(self):
        fleet = self.root / "fleet"
        summary = json.loads((fleet / "index.json").read_text())
        rows = summary["machines"]
        self.assertEqual(rows[0]["state"], "failed run")
        self.assertEqual(rows[0]["hostName"], "fail-1")
        self.assertEqual(rows[0]["problem"], self.run_record("fail-1")["error"])
        pages = sorted(row["page"] for row in rows if row["state"] in ("report", "look"))
        self.assertEqual(pages, ["db-1/report.html", "web-1/report.html", "web-2/report.html"])
        for page in pages:
            self.assertTrue((fleet / page).read_text().startswith("<!DOCTYPE html>\n"))
        by_file = {row["file"]: row for row in rows}
        self.assertEqual(by_file["web-1/report.json"]["catalogue"], "linux")
        # The redacted report says so in its header, and the index shows it.
        self.assertIs(by_file["web-2/report.json"]["redacted"], True)
        self.assertEqual(summary["fleetIndex"]["failedRuns"], 1)
        self.assertEqual(summary["fleetIndex"]["reports"], 3)
        self.assertIn('href="./web-2/report.html"', (fleet / "index.html").read_text())

    def test_check_mode_changes_nothing(self):
        fleet = self.root / "fleet"
        before = tree(fleet)
        for folder in (fleet, self.root / "check"):
            with self.subTest(folder=folder.name):
                result = self.play(folder, "--check")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("would run " + str(self.bin / "qzreport"), result.stdout)
                self.assertIn("--format json --catalogue linux --since -1d --priority err and "
                              "fetch " + str(folder / "web-1" / "report.json"), result.stdout)
        # Installing from a package file: check mode says so, and copies nothing to the host.
        package = self.root / "qzlogs_0.1_amd64.deb"
        package.write_bytes(b"!<arch>\n")
        result = self.play(self.root / "check", "--check", "--limit", "web-1",
                           "-e", "qzreport_install=true",
                           "-e", "qzreport_package_path=" + package.name)  # from where it runs
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("would install %s" % package, result.stdout)
        self.assertRegex(result.stdout, r"web-1\s+: ok=\d+\s+changed=1\s")
        self.assertEqual(tree(fleet), before)
        self.assertFalse((self.root / "check").exists())
        for host in ("web-1", "web-2", "db-1", "web-3", "fail-1"):
            self.assertEqual(os.listdir(self.root / "hosts" / host), [])

    def test_limit_reports_only_the_hosts_it_names(self):
        limited = self.root / "limited"
        # A relative folder is taken from where ansible-playbook was started.
        result = self.play(self.root / "unused", "--limit", "web-1,db-1",
                           "-e", "qzreport_fetch_dir=limited")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(sorted(os.listdir(limited)),
                         ["db-1", "index.html", "index.json", "web-1"])
        self.assertNotIn("web-2", result.stdout)
        self.assertFalse((self.root / "unused").exists())
        hosts = sorted(row["file"] for row in
                       json.loads((limited / "index.json").read_text())["machines"])
        self.assertEqual(hosts, ["db-1/report.json", "web-1/report.json"])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--playbook", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
