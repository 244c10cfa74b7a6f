// People and the organisation known by where they stand, addresses in the spellings of
// names, and the look-alikes that are none of these: versions, kernel settings, ordinary
// words that an account is named after, SSH remotes.
#include <gtest/gtest.h>

#include "base/text/utf8.h"
#include "host/redaction/redactor.h"
#include "host/redaction/report_redaction.h"
#include "tests/host/support/redaction_lines.h"

namespace {

platform::MachineIdentity machine() {
  platform::MachineIdentity m;
  m.hostName = "vm";
  m.domains = {"ops.example-corp.io"};
  m.people = {{"mhoffmann", "/home/mhoffmann", "Maria Hoffmann"},
              {"deploy", "/home/deploy", "Deploy User"}};
  m.peopleUids = {1000, 60000};
  return m;
}

std::string redacted(std::string_view line) { return qztest::redactedLine(line, machine()); }

using Case = qztest::RedactionCase;

const Case kCaught[] = {
    // Directory-service users and the organisation.
    {"directory_user_by_uid",
     "pam_unix(sshd:session): session opened for user jsmith(uid=1002) by (uid=0)",
     "pam_unix(sshd:session): session opened for user user-1(uid=1002) by (uid=0)"},
    {"uid_then_name", "id: uid=1501(kwong) gid=1501(kwong)",
     "id: uid=1501(user-1) gid=1501(user-1)"},
    {"domain_backslash_user", "logon CORP\\jsmith and EXAMPLE-CORP\\\\r.lee ok",
     "logon domain-3.example\\user-1 and domain-4.example\\\\user-2 ok"},
    {"user_at_realm", "ticket for jsmith@CORP granted; admin@OPS.EXAMPLE-CORP.IO",
     "ticket for user-1@domain-3.example granted; user-2@example.com"},
    {"full_name", "commit by Maria Hoffmann <mhoffmann@example.org>",
     "commit by user-1 user-1 <user-2@example.com>"},
    {"organisation_parent_domain", "push to gitlab.example-corp.io and example-corp.io",
     "push to host-2.domain-2.example and domain-2.example"},
    {"directory_name",
     "bind cn=admin,dc=example-corp,dc=io ok; base DC=ops, DC=example-corp, DC=io",
     "bind cn=admin,dc=domain-2,dc=example ok; base dc=domain-1,dc=example"},
    {"url_encoded_mail", "GET /invite?to=ann.lee%40mail.example.org&x=1",
     "GET /invite?to=user-1@example.com&x=1"},
    // Addresses spelled as names.
    {"mac_in_interface_name", "enx5254003a7b9c: link up; 52:54:00:3a:7b:9c",
     "enx020000000001: link up; 02:00:00:00:00:01"},
    {"dotted_mac", "learned 5254.003a.7b9c on Gi0/1", "learned 0200.0000.0001 on Gi0/1"},
    {"dhcp_client_id", "DHCPREQUEST client-id 01525400ab12cd and duid=000100012c3d4e5f5254",
     "DHCPREQUEST client-id 02000000000001 and duid=02000000000000000002"},
    {"dashed_ipv4_host_name", "ip-10-20-30-40.eu-west-1.compute.internal and 10.20.30.40",
     "ip-192-0-2-1.eu-west-1.compute.internal and 192.0.2.1"},
    // Ordinary words that are an account's name, where they do stand as the name.
    {"ordinary_name_in_name_places",
     "Accepted key for deploy from x; /home/deploy/.ssh; deploy@host; CRON (deploy) ; USER=deploy",
     "Accepted key for user-1 from x; /home/user-1/.ssh; user-1@host; CRON (user-1) ; USER=user-1"},
    {"the_host_named_vm", "vm sshd[1]: ok and vm.local", "host-1 sshd[1]: ok and host-1.local"},
};

// Each comes out as it went in.
const char* const kKept[] = {
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0.0.0 Safari/537.36 "
    "Edg/120.0.0.0",
    "firmware version 1.2.3.4 and version: 10.0.0.7 and BIOS 2.3.1.0",
    "sysctl vm.swappiness=10 vm.dirty_ratio = 20 net.ipv4.ip_forward=1",
    "we deploy the app; deployment of build 7; Deploy started",
    "git clone git@github.com:org/repo.git and git@gitlab.example.org:~team/tools.git",
    "session opened for user root(uid=0) and daemon(uid=1)",
    "ERROR\\nretry and WARN\\tnext",
    "example-corp.com and corp.io",
    "eth0: 1234.5678.9012 frames",
};

class CaughtCase : public testing::TestWithParam<Case> {};

TEST_P(CaughtCase, IsReplaced) { EXPECT_EQ(redacted(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Names, CaughtCase, testing::ValuesIn(kCaught), qztest::redactionCaseName);

TEST(NamesAndSpellingsTest, LookAlikesAreLeftAsTheyAre) {
  qztest::expectLinesKept(kKept, machine());
}

TEST(NamesAndSpellingsTest, OneAddressInTwoSpellingsHasOneStandInInBoth) {
  redact::Redactor redactor(machine());
  std::u16string text = u"10.1.2.3 ip-10-1-2-3 52:54:00:aa:bb:cc enx525400aabbcc 5254.00aa.bbcc";
  redactor.redact(text);
  EXPECT_EQ(text, u"192.0.2.1 ip-192-0-2-1 02:00:00:00:00:01 enx020000000001 0200.0000.0001");
}

// A name learned from where it stood is hidden in every text of the report, before that
// place and after it, with the same stand-in; an ordinary word is not learned.
TEST(NamesAndSpellingsTest, APersonKnownByWhereTheNameStoodIsHiddenEverywhere) {
  qz::Dictionary first, second;
  first.set(u"contents", u"Accepted password for jsmith from x\njsmith_notes.txt and admin\n");
  second.set(u"contents",
             u"session opened for user jsmith(uid=1002)\nticket for admin@CORP\nJSMITH again\n");
  qz::Dictionary report;
  report.set(u"_items", qz::List{first, second});
  redact::Redactor redactor(machine());
  redact::redactDictionary(report, redactor);
  const qz::List& items = *report.find(u"_items")->list();
  EXPECT_EQ(*items[0].dictionary()->find(u"contents")->text(),
            u"Accepted password for user-1 from x\nuser-1_notes.txt and admin\n");
  EXPECT_EQ(*items[1].dictionary()->find(u"contents")->text(),
            u"session opened for user user-1(uid=1002)\nticket for user-2@domain-3.example\n"
            u"user-1 again\n");
}

}  // namespace
