// A whole report redacted before it is rendered: a corpus of log lines as a machine writes
// them (sshd, sudo, mail, a web server, the kernel, DHCP, database clients), seeded with
// values of every category. None of them may be left in any format's output; a line with
// nothing to hide comes out as it went in, and the mapping file brings every seed back.
#include "host/redaction/report_redaction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text/utf8.h"
#include "host/output/output_stream.h"
#include "host/redaction/redaction_map.h"
#include "host/render/report_json_writer.h"
#include "host/render/report_text_renderer.h"

namespace {

using platform::Text;
using platform::textFromAscii;
using qz::Dictionary;
using qz::List;
using qz::PropertyValue;

platform::MachineIdentity seededMachine() {
  platform::MachineIdentity machine;
  machine.hostName = "kestrel.lab.example.net";
  machine.domains = {"lab.example.net", "office.example.org"};
  machine.people = {{"mhoffmann", "/home/mhoffmann"}, {"jdoe", "/home/jdoe"}};
  machine.machineId = "a3d5c7e9b1f24680a3d5c7e9b1f24680";
  return machine;
}

// Every value the corpus hides, each as it stands in the corpus.
const char* const kSeeds[] = {
    "10.20.30.40",
    "192.168.7.21",
    "172.20.7.31",
    "172.16.5.4",
    "fd12:3456:c17:1::5",
    "fe80::5054:ff:fe12:3456",
    "fd00:aa:bb::17",
    "52:54:00:9a:bc:de",
    "3c:22:fb:01:02:03",
    "mhoffmann",
    "jdoe",
    "kestrel",
    "lab.example.net",
    "office.example.org",
    "nas01",
    "j.doe@mail.example.com",
    "billing-alerts@corp.example.com",
    "S3cretPassw0rd",
    "Tr0ub4dor&3x",
    "dbA55word",
    "AKIAEXAMPLEKEY77",
    "eyJhbGciOiJIUzI1NiJ9.e30.sig",
    "c2VjcmV0OnBhc3M=",
    "ghp_16C7e42F292c6912E7710c838347Ae178B4a",
    "hunter22",
    "a3d5c7e9b1f24680a3d5c7e9b1f24680",
};

const char* const kLines[] = {
    "Dec 23 08:01:12 kestrel sshd[1201]: Accepted publickey for mhoffmann from 10.20.30.40 port "
    "52114 ssh2",
    "Dec 23 08:01:13 kestrel sshd[1201]: pam_unix(sshd:session): session opened for user "
    "mhoffmann(uid=1000) by (uid=0)",
    "Dec 23 08:02:40 kestrel sshd[1250]: Failed password for invalid user admin from "
    "fd12:3456:c17:1::5 port 40022 ssh2",
    "Dec 23 08:03:05 kestrel sudo: jdoe : TTY=pts/1 ; PWD=/home/jdoe/src ; USER=root ; "
    "COMMAND=/usr/bin/systemctl restart nginx",
    "Dec 23 08:04:00 kestrel postfix/smtp[3321]: 4F1A2: to=<j.doe@mail.example.com>, "
    "relay=mx.lab.example.net[192.168.7.21]:25, status=sent",
    "Dec 23 08:04:01 kestrel postfix/qmgr[880]: 4F1A3: from=<billing-alerts@corp.example.com>, "
    "size=2210, nrcpt=1",
    "172.20.7.31 - - [23/Dec/2026:08:05:11 +0000] \"GET /login?user=jdoe&password=hunter22 "
    "HTTP/1.1\" 302 0",
    "172.16.5.4 - - [23/Dec/2026:08:05:12 +0000] \"GET /api/v1/items HTTP/1.1\" 200 512 \"-\" "
    "\"curl/7.88.1\" Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.sig",
    "Dec 23 08:06:00 kestrel kernel: [UFW BLOCK] IN=eth0 OUT= "
    "MAC=52:54:00:9a:bc:de:3c:22:fb:01:02:03:08:00 SRC=172.20.7.31 DST=10.20.30.40 LEN=60",
    "Dec 23 08:06:30 kestrel kernel: e1000e 0000:00:1f.6 eth0: NIC Link is Up 1000 Mbps Full "
    "Duplex",
    "Dec 23 08:07:00 kestrel dhcpd[700]: DHCPACK on 192.168.7.21 to 3c:22:fb:01:02:03 (printer3) "
    "via eth0",
    "Dec 23 08:07:01 kestrel dhcpd[700]: DHCPREQUEST for fd00:aa:bb::17 from 52:54:00:9a:bc:de via "
    "eth0",
    "Dec 23 08:08:00 kestrel app[4410]: connecting to "
    "postgres://billing:S3cretPassw0rd@nas01.lab.example.net:5432/billing",
    "Dec 23 08:08:01 kestrel app[4410]: mysql config: {\"user\": \"app\", \"password\": "
    "\"Tr0ub4dor&3x\", \"host\": \"10.20.30.40\"}",
    "Dec 23 08:08:02 kestrel app[4410]: env DB_PASSWD=dbA55word AWS_ACCESS_KEY=AKIAEXAMPLEKEY77 "
    "GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a",
    "Dec 23 08:08:03 kestrel app[4410]: upstream sent Authorization: Basic c2VjcmV0OnBhc3M=",
    "Dec 23 08:09:00 kestrel avahi-daemon[512]: Registering new address record for "
    "fe80::5054:ff:fe12:3456 on eth0.*.",
    "Dec 23 08:09:30 kestrel systemd-resolved[400]: Using DNS search domains lab.example.net "
    "office.example.org",
    "Dec 23 08:10:00 kestrel CRON[5120]: (jdoe) CMD (/home/jdoe/bin/backup.sh > /dev/null)",
    "Dec 23 08:10:05 kestrel systemd-journald[300]: System Journal "
    "(/var/log/journal/a3d5c7e9b1f24680a3d5c7e9b1f24680) is 8.0M, max 4.0G, 3.9G free.",
};

// Nothing in these is the machine's or anyone's.
const char* const kPlainLines[] = {
    "Dec 23 08:11:00 kernel: EXT4-fs (nvme0n1p2): re-mounted. Quota mode: none.",
    "Dec 23 08:11:01 systemd[1]: Started session-4.scope - Session 4 of User root.",
};

Text joined(const char* const* lines, std::size_t count) {
  Text text;
  for (std::size_t i = 0; i < count; ++i) text += textFromAscii(lines[i]) + u"\n";
  return text;
}

Dictionary item(const char* name, const char* path, const Text& contents) {
  Dictionary d;
  d.set(u"_name", textFromAscii(name));
  d.set(u"source", u"kestrel.lab.example.net");
  d.set(u"path", textFromAscii(path));
  d.set(u"byteSize", qz::Number(std::uint64_t{contents.size()}));
  d.set(u"contents", contents);
  return d;
}

Dictionary corpusReport() {
  Dictionary report;
  report.set(u"_splitPercentage", qz::Number(0.2f));
  report.set(
      u"_items",
      List{item("system_log", "/home/mhoffmann/logs/syslog", joined(kLines, std::size(kLines))),
           item("plain_log", "/var/log/kern.log", joined(kPlainLines, std::size(kPlainLines)))});
  return report;
}

std::string renderedAs(const Dictionary& report, bool json) {
  qz::StringOutputStream out;
  if (json) {
    qz::writeJson(report, out);
  } else {
    qz::renderReportText(report, out);
  }
  return out.text();
}

const Text& contentsOf(const Dictionary& report, std::size_t index) {
  return *(*report.find(u"_items")->list())[index].dictionary()->find(u"contents")->text();
}

TEST(ReportRedactionTest, NoSeededValueIsLeftInAnyFormat) {
  Dictionary report = corpusReport();
  redact::Redactor redactor(seededMachine());
  redact::redactDictionary(report, redactor);
  for (bool json : {true, false}) {
    const std::string output = renderedAs(report, json);
    for (const char* seed : kSeeds) {
      EXPECT_EQ(output.find(seed), std::string::npos)
          << seed << " left in the " << (json ? "JSON" : "text") << " report:\n"
          << output;
    }
  }
}

TEST(ReportRedactionTest, WhatHidesNothingIsLeftAsItWas) {
  const Dictionary before = corpusReport();
  Dictionary report = before;
  redact::Redactor redactor(seededMachine());
  redact::redactDictionary(report, redactor);
  EXPECT_EQ(contentsOf(report, 1), contentsOf(before, 1));
  const Dictionary& plain = *(*report.find(u"_items")->list())[1].dictionary();
  EXPECT_EQ(*plain.find(u"path")->text(), u"/var/log/kern.log");
  EXPECT_EQ(*plain.find(u"source")->text(), u"host-1.domain-1.example");
  EXPECT_EQ(*report.find(u"_splitPercentage"), PropertyValue(qz::Number(0.2f)));
  EXPECT_EQ(report.keys(), before.keys());
}

TEST(ReportRedactionTest, AnAddressInTwoItemsGetsOneStandIn) {
  Dictionary report;
  report.set(u"_items", List{item("a", "/var/log/a", u"from 10.20.30.40 and 10.20.30.41\n"),
                             item("b", "/var/log/b", u"to 10.20.30.41 and 10.20.30.40\n")});
  redact::Redactor redactor(seededMachine());
  redact::redactDictionary(report, redactor);
  EXPECT_EQ(contentsOf(report, 0), u"from 192.0.2.1 and 192.0.2.2\n");
  EXPECT_EQ(contentsOf(report, 1), u"to 192.0.2.2 and 192.0.2.1\n");
}

// Puts each original back where its stand-in stands, trying the longest stand-ins first.
Text restored(const Text& text, std::vector<redact::Replacement> replacements) {
  std::sort(replacements.begin(), replacements.end(),
            [](const auto& a, const auto& b) { return a.standIn.size() > b.standIn.size(); });
  Text out;
  for (std::size_t i = 0; i < text.size();) {
    const auto found = std::find_if(replacements.begin(), replacements.end(), [&](const auto& r) {
      return text.compare(i, r.standIn.size(), r.standIn) == 0;
    });
    if (found == replacements.end()) {
      out.push_back(text[i++]);
    } else {
      out += found->original;
      i += found->standIn.size();
    }
  }
  return out;
}

TEST(ReportRedactionTest, TheMappingReadBackRestoresTheReport) {
  const Dictionary before = corpusReport();
  Dictionary report = before;
  redact::Redactor redactor(seededMachine());
  redact::redactDictionary(report, redactor);
  const std::optional<std::vector<redact::Replacement>> readBack =
      redact::readMappingText(redact::mappingText(redactor.replacements()));
  ASSERT_TRUE(readBack.has_value());
  EXPECT_EQ(*readBack, redactor.replacements());
  EXPECT_EQ(restored(contentsOf(report, 0), *readBack), contentsOf(before, 0));
  for (const char* seed : kSeeds) {
    const bool mapped = std::any_of(readBack->begin(), readBack->end(), [&](const auto& r) {
      return r.original.find(textFromAscii(seed)) != Text::npos;
    });
    EXPECT_TRUE(mapped) << seed;
  }
}

// Large enough that its texts are scanned on several threads: the result must be the one a
// single redactor gives text after text, stand-ins numbered in the same order.
TEST(ReportRedactionTest, ALargeReportRedactsAsTextAfterTextWould) {
  List items;
  std::vector<Text> contents;
  for (int i = 0; i < 64; ++i) {
    Text text;
    for (int line = 0; text.size() < 40000; ++line) {
      text += textFromAscii(kLines[(i + line) % std::size(kLines)]);
      text += u" from 10." + textFromAscii(std::to_string(i)) + u".0." +
              textFromAscii(std::to_string(line % 200)) + u"\n";
    }
    contents.push_back(text);
    items.push_back(item("log", "/var/log/syslog", text));
  }
  Dictionary report;
  report.set(u"_items", std::move(items));

  redact::Redactor whole(seededMachine());
  redact::redactDictionary(report, whole);

  redact::Redactor oneByOne(seededMachine());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(i);
    Text name = u"log", source = u"kestrel.lab.example.net", path = u"/var/log/syslog";
    oneByOne.redact(name);
    oneByOne.redact(source);
    oneByOne.redact(path);
    oneByOne.redact(contents[i]);
    EXPECT_EQ(contentsOf(report, i), contents[i]);
  }
  EXPECT_EQ(whole.replacements(), oneByOne.replacements());
}

}  // namespace
