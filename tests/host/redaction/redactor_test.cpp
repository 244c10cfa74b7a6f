// The redactor on single lines: each category of what it hides, in the forms logs write it,
// and the forms it leaves alone; stand-ins consistent within one redactor and fresh in the
// next; non-ASCII text and lone surrogates passed through untouched.
#include "host/redaction/redactor.h"

#include <gtest/gtest.h>

#include "base/text/utf8.h"
#include "tests/host/support/redaction_lines.h"

namespace {

using platform::MachineIdentity;

MachineIdentity testMachine() {
  MachineIdentity machine;
  machine.hostName = "hydra";
  machine.domains = {"corp.example.net"};
  machine.people = {{"alice", "/home/alice"}, {"bob.smith", "/home/bsmith"}};
  machine.machineId = "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60";
  return machine;
}

std::string redacted(std::string_view line, const MachineIdentity& machine = testMachine()) {
  return qztest::redactedLine(line, machine);
}

using Case = qztest::RedactionCase;

const Case kCases[] = {
    // IPv4, with ports and prefix lengths left as they are.
    {"ipv4_in_sshd", "Accepted publickey for alice from 10.0.0.7 port 51234 ssh2",
     "Accepted publickey for user-1 from 192.0.2.1 port 51234 ssh2"},
    {"ipv4_with_port", "connection to 10.1.2.3:5432 refused",
     "connection to 192.0.2.1:5432 refused"},
    {"ipv4_cidr", "route 172.16.0.0/12 via 172.16.0.1 dev eth0",
     "route 192.0.2.0/12 via 192.0.2.1 dev eth0"},
    {"ipv4_after_colon_and_brackets", "inet addr:192.168.1.20 relay=mx[172.20.7.31]:25",
     "inet addr:192.0.2.1 relay=mx[198.51.100.1]:25"},
    {"ipv4_joined_by_dash", "peer eth0-10.0.0.7 up", "peer eth0-192.0.2.1 up"},
    {"ipv4_anonymous_kept", "listening on 0.0.0.0:22 and 127.0.0.1:631 mask 255.255.255.0",
     "listening on 0.0.0.0:22 and 127.0.0.1:631 mask 255.255.255.0"},
    {"ipv4_out_of_range_and_versions_kept", "version 1.2.3.4.5 or 300.1.1.1 or 6.1.0-17-amd64",
     "version 1.2.3.4.5 or 300.1.1.1 or 6.1.0-17-amd64"},
    // IPv6 in its textual forms.
    {"ipv6_compressed", "from fd12:3456:c17:1::5 port 22", "from 2001:db8::1 port 22"},
    {"ipv6_full", "addr fd12:3456:0c17:0001:0000:0000:0000:0005 ok", "addr 2001:db8::1 ok"},
    {"ipv6_same_value_other_spelling", "fd12:3456:c17:1::5 and FD12:3456:C17:1:0:0:0:5",
     "2001:db8::1 and 2001:db8::1"},
    {"ipv6_bracketed_with_port", "GET from [fd00:1:2::7]:443", "GET from [2001:db8::1]:443"},
    {"ipv6_zone", "fe80::5054:ff:fe12:3456%eth0 reachable", "2001:db8::1%eth0 reachable"},
    {"ipv6_embedded_ipv4", "client ::ffff:10.9.8.7 connected", "client 2001:db8::1 connected"},
    {"ipv6_prefix", "prefix fd12:3456::/32 assigned", "prefix 2001:db8::1/32 assigned"},
    {"ipv6_trailing_compression", "net fd12:3456::", "net 2001:db8::1"},
    {"ipv6_anonymous_kept", "bound to [::1]:631 and :: too", "bound to [::1]:631 and :: too"},
    {"ipv6_eight_groups_of_letters", "eui a:b:c:d:e:f:1:2 seen", "eui 2001:db8::1 seen"},
    {"ipv6_running_on_kept", "ids 1:2:3:4:5:6:7:8:9 and 1::2::3",
     "ids 1:2:3:4:5:6:7:8:9 and 1::2::3"},
    {"scope_operators_kept", "std::string and Foo::Bar::baz()", "std::string and Foo::Bar::baz()"},
    {"url_credentials_before_an_ipv6_host", "http://u:pw9@[fd00:1:2::7]:80/x",
     "http://user-1:[secret-1]@[2001:db8::1]:80/x"},
    {"times_are_no_addresses", "Dec 23 12:34:56 hydrant kernel: [ 1.234567] usb 1-1: new",
     "Dec 23 12:34:56 hydrant kernel: [ 1.234567] usb 1-1: new"},
    // Hardware addresses.
    {"mac_dhcp", "DHCPACK on 10.0.0.50 to 52:54:00:12:34:56 (laptop) via eth0",
     "DHCPACK on 192.0.2.1 to 02:00:00:00:00:01 (laptop) via eth0"},
    {"mac_dashes", "station 52-54-00-AB-CD-EF joined", "station 02:00:00:00:00:01 joined"},
    {"mac_header_of_a_firewall_line",
     "IN=eth0 OUT= MAC=52:54:00:12:34:56:52:54:00:65:43:21:08:00 SRC=10.0.0.9 DST=10.0.0.1",
     "IN=eth0 OUT= MAC=02:00:00:00:00:00:00:00:00:00:00:00:00:01 SRC=192.0.2.1 DST=192.0.2.2"},
    // Mail addresses; unit names only look like them.
    {"email_in_mail_log", "postfix/smtp[991]: to=<carol.jones+lists@mail.example.org>, status=sent",
     "postfix/smtp[991]: to=<user-1@example.com>, status=sent"},
    {"mail_to_a_bare_host_kept", "root@localhost and daemon@hydrant",
     "root@localhost and daemon@hydrant"},
    {"unit_instances_kept", "Started user@1000.service and getty@tty1.service",
     "Started user@1000.service and getty@tty1.service"},
    // Credentials in URLs.
    {"url_credentials", "dsn postgres://app:S3cretPassw0rd@db.internal/prod",
     "dsn postgres://user-1:[secret-1]@db.internal/prod"},
    {"url_password_only", "redis://:hunter2x@10.0.0.8:6379/0",
     "redis://:[secret-1]@192.0.2.1:6379/0"},
    {"url_password_with_at_sign", "ftp://deploy:p@ss@files.internal/x",
     "ftp://user-1:[secret-1]@files.internal/x"},
    {"url_without_credentials_kept", "GET https://mirror.internal/debian/dists",
     "GET https://mirror.internal/debian/dists"},
    // Values of keys that name secrets.
    {"password_setting", "login password=hunter2 user=bob", "login password=[secret-1] user=bob"},
    {"passwd_colon", "passwd: Tr0ub4dor", "passwd: [secret-1]"},
    {"json_api_key", "{\"api_key\": \"AKIA1234567890\", \"n\": 1}",
     "{\"api_key\": \"[secret-1]\", \"n\": 1}"},
    {"quoted_value_with_blank", "DB_PASSWORD='p@ss w0rd' next", "DB_PASSWORD='[secret-1]' next"},
    {"token_header", "X-Auth-Token: 0f1e2d3c4b5a", "X-Auth-Token: [secret-1]"},
    {"bearer_header", "Authorization: Bearer eyJhbGciOi.abc.def",
     "Authorization: Bearer [secret-1]"},
    {"basic_header_in_quotes", "curl -H 'Authorization: Basic YWxpY2U6c2VjcmV0' https://x",
     "curl -H 'Authorization: Basic [secret-1]' https://x"},
    {"bearer_alone", "sent bearer abc.DEF-123 to api", "sent bearer [secret-1] to api"},
    {"secret_env", "AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG ok",
     "AWS_SECRET_ACCESS_KEY=[secret-1] ok"},
    {"query_token", "GET /cb?state=x&access_token=ya29.A0Ab&x=1",
     "GET /cb?state=x&access_token=[secret-1]&x=1"},
    {"pam_service_kept", "pam_unix(passwd:chauthtok): password changed for alice",
     "pam_unix(passwd:chauthtok): password changed for user-1"},
    {"sudo_working_directory", "alice : TTY=pts/0 ; PWD=/home/alice ; USER=root ; COMMAND=/bin/ls",
     "user-1 : TTY=pts/0 ; PWD=/home/user-1 ; USER=root ; COMMAND=/bin/ls"},
    // The machine's names.
    {"host_name", "hydra systemd[1]: Started cron.service",
     "host-1 systemd[1]: Started cron.service"},
    {"host_name_any_case_and_part", "HYDRA and hydra.local and backup-hydra",
     "host-1 and host-1.local and backup-host-1"},
    {"fqdn", "hostname hydra.corp.example.net.", "hostname host-1.domain-1.example."},
    {"name_in_domain", "resolving db01.Corp.Example.Net failed",
     "resolving host-2.domain-1.example failed"},
    {"domain_alone", "search corp.example.net", "search domain-1.example"},
    {"machine_id_in_the_journal_folder", "store /var/log/journal/5F0C3E9A1B2D4C6E8F0A1B2C3D4E5F60",
     "store /var/log/journal/host-2"},
    {"machine_id_as_a_uuid",
     "machine 5f0c3e9a-1b2d-4c6e-8f0a-1b2c3d4e5f60 is {5F0C3E9A-1B2D-4C6E-8F0A-1B2C3D4E5F60} "
     "and 5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60",
     "machine host-2 is {host-2} and host-2"},
    {"reverse_names_of_addresses",
     "PTR 5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1.0.0.0.7.1.c.0.6.5.4.3.2.1.d.f.IP6.ARPA. for "
     "fd12:3456:c17:1::5, 7.0.0.10.in-addr.arpa for 10.0.0.7",
     "PTR 1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa. for "
     "2001:db8::1, 1.2.0.192.in-addr.arpa for 192.0.2.1"},
    {"reverse_zones_and_loopback_kept", "zone 0.0.d.f.ip6.arpa and 1.0.0.127.in-addr.arpa",
     "zone 0.0.d.f.ip6.arpa and 1.0.0.127.in-addr.arpa"},
    {"other_domains_kept", "mirror deb.debian.org and example.org",
     "mirror deb.debian.org and example.org"},
    // The machine's people, not its system accounts.
    {"user_in_home_path", "open /home/alice/.ssh/authorized_keys",
     "open /home/user-1/.ssh/authorized_keys"},
    {"user_any_case", "ALICE logged in; alice_backup.tar", "user-1 logged in; user-1_backup.tar"},
    {"home_folder_named_otherwise", "read /home/bsmith/.bashrc by bob.smith",
     "read /home/user-1/.bashrc by user-1"},
    {"longer_words_kept", "malice and alice2 and root and daemon",
     "malice and alice2 and root and daemon"},
    // Nothing to hide: byte for byte as it was.
    {"plain_line_kept", "kernel: EXT4-fs (sda1): mounted filesystem with ordered data mode.",
     "kernel: EXT4-fs (sda1): mounted filesystem with ordered data mode."},
    {"non_ascii_kept",
     "caf\xC3\xA9 from 10.0.0.7 \xF0\x9F\x98\x80 \xC3\xA9"
     "alice",
     "caf\xC3\xA9 from 192.0.2.1 \xF0\x9F\x98\x80 \xC3\xA9"
     "user-1"},
};

class RedactorCase : public testing::TestWithParam<Case> {};

TEST_P(RedactorCase, RedactsAsExpected) {
  EXPECT_EQ(redacted(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, RedactorCase, testing::ValuesIn(kCases), qztest::redactionCaseName);

TEST(RedactorTest, SameOriginalSameStandInDifferentOriginalsDifferent) {
  redact::Redactor redactor(testMachine());
  std::u16string first = u"from 10.0.0.7 and 10.0.0.8 user carol@mail.example.org";
  std::u16string second = u"again 10.0.0.8, 10.0.0.7 and CAROL@mail.example.org";
  redactor.redact(first);
  redactor.redact(second);
  EXPECT_EQ(first, u"from 192.0.2.1 and 192.0.2.2 user user-1@example.com");
  EXPECT_EQ(second, u"again 192.0.2.2, 192.0.2.1 and user-1@example.com");
}

TEST(RedactorTest, AFreshRedactorStartsItsNumberingAgain) {
  std::u16string a = u"10.0.0.9 10.0.0.7";
  std::u16string b = u"10.0.0.7";
  redact::Redactor(testMachine()).redact(a);
  redact::Redactor(testMachine()).redact(b);
  EXPECT_EQ(a, u"192.0.2.1 192.0.2.2");
  EXPECT_EQ(b, u"192.0.2.1");
}

// Addresses of one network get stand-ins of one stand-in network, so routes and neighbours
// still read right: a /24 for IPv4 (its .0 and .255 kept), a /64 for IPv6.
TEST(RedactorTest, AddressesOfOneNetworkStayInOneStandInNetwork) {
  redact::Redactor redactor(testMachine());
  std::u16string text =
      u"10.8.1.20 10.8.1.1 10.9.0.5 10.8.1.0/24 10.8.1.255 10.8.1.20 "
      u"fd00:1:2:3::9 fd00:1:2:3::1 fd00:1:2:4::9 fd00:1:2:3:a:b:c:d";
  redactor.redact(text);
  EXPECT_EQ(text,
            u"192.0.2.1 192.0.2.2 198.51.100.1 192.0.2.0/24 192.0.2.255 192.0.2.1 "
            u"2001:db8::1 2001:db8::2 2001:db8:0:1::1 2001:db8::3");
}

TEST(RedactorTest, StandInNetworksRunOnIntoTheBenchmarkingRangeThenAMarker) {
  redact::Redactor redactor(testMachine());
  std::vector<std::u16string> firsts;
  for (int net = 0; net < 516; ++net) {
    std::u16string address = u"10." + platform::textFromAscii(std::to_string(net / 256)) + u"." +
                             platform::textFromAscii(std::to_string(net % 256)) + u".9";
    redactor.redact(address);
    firsts.push_back(address);
  }
  EXPECT_EQ(firsts[2], u"203.0.113.1");
  EXPECT_EQ(firsts[3], u"198.18.0.1");
  EXPECT_EQ(firsts[514], u"198.19.255.1");
  EXPECT_EQ(firsts[515], u"[ipv4-516]");
}

TEST(RedactorTest, LoneSurrogatesAndPairsAroundMatchesStayAsTheyWere) {
  redact::Redactor redactor(testMachine());
  std::u16string text = u"\xD800 10.0.0.7\xDC00 password=\xD83D\xDE00x\xDBFF \xDFFF";
  EXPECT_TRUE(redactor.redact(text));
  EXPECT_EQ(text, u"\xD800 192.0.2.1\xDC00 password=[secret-1] \xDFFF");
  ASSERT_EQ(redactor.replacements().size(), 2u);
  EXPECT_EQ(redactor.replacements()[1].original, u"\xD83D\xDE00x\xDBFF");
}

TEST(RedactorTest, ATextWithNothingToHideIsNotTouched) {
  redact::Redactor redactor(testMachine());
  std::u16string text = u"Dec 23 12:34:56 cron[77]: (root) CMD (run-parts /etc/cron.hourly)";
  const std::u16string before = text;
  EXPECT_FALSE(redactor.redact(text));
  EXPECT_EQ(text, before);
  EXPECT_TRUE(redactor.replacements().empty());
}

TEST(RedactorTest, AHostNameWithAnUnderscoreIsOneNameWithItsDomain) {
  MachineIdentity machine;
  machine.hostName = "my_host";
  machine.domains = {"lab.example.net"};  // as etc/hosts gives it
  EXPECT_EQ(redacted("my_host sshd[1]: ok; MY_HOST.lab.example.net; backup-my_host; my_host_old",
                     machine),
            "host-1 sshd[1]: ok; host-1.domain-1.example; backup-host-1; host-1_old");
}

TEST(RedactorTest, AMachineWithoutNamesHidesAddressesAndSecretsStill) {
  EXPECT_EQ(
      redacted("localhost alice 10.0.0.7 token=abc", MachineIdentity{"localhost", {}, {}, ""}),
      "localhost alice 192.0.2.1 token=[secret-1]");
}

}  // namespace
