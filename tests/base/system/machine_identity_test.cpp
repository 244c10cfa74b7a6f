// The machine's names read from a fixture root: the resolver's domains, the people's UID
// range and the accounts in it, each file missing or odd in the ways real ones are.
#include "base/system/machine_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/bounded_call.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(MachineIdentityTest, ResolverDomainsFromSearchAndDomainLines) {
  // Names are lowered and lose their final dot, so the domain line and the first search entry
  // become one. The order is that of first appearance, and "local" and "localdomain" are left out.
  EXPECT_EQ(resolverDomains("# written by hand\n"
                            "nameserver 10.0.0.1\n"
                            "domain Lab.Example.NET.\n"
                            "search lab.example.net office.example.org local # a comment\n"
                            "search\tlocaldomain\n"
                            "options ndots:2\n"),
            (std::vector<std::string>{"lab.example.net", "office.example.org"}));
  EXPECT_TRUE(resolverDomains("").empty());
}

TEST(MachineIdentityTest, HostsDomainsAreThoseOfTheMachinesOwnNames) {
  const std::string hosts =
      "127.0.0.1\tlocalhost\n"
      "127.0.1.1\tKestrel.Lab.Example.NET. kestrel  # the machine\n"
      "::1 ip6-localhost ip6-loopback\n"
      "10.0.0.5 db01.other.example.org db01\n"
      "10.0.0.6 kestrel.localdomain kestrel.lan kestrel.home.example.org\n"
      "# 10.0.0.9 kestrel.old.example.org\n"
      "10.0.0.7 kestrel2.lab.example.net\n";
  EXPECT_EQ(hostsDomains(hosts, "kestrel"),
            (std::vector<std::string>{"lab.example.net", "home.example.org"}));
  // A host given with its domain is cut to its first label before comparing, so the result is the
  // same as for "kestrel".
  EXPECT_EQ(hostsDomains(hosts, "KESTREL.lab.example.net"),
            (std::vector<std::string>{"lab.example.net", "home.example.org"}));
  EXPECT_TRUE(hostsDomains(hosts, "").empty());
  EXPECT_TRUE(hostsDomains(hosts, "localhost").empty());
  // The host matches here, but a name with no dot has no domain to give.
  EXPECT_TRUE(hostsDomains("127.0.1.1 my_host\n", "my_host").empty());
}

TEST(MachineIdentityTest, UidRangeFromLoginDefsOrTheDefault) {
  // The commented UID_MIN does not count, and tabs and spaces both separate a key from its value.
  const UidRange given = peopleUidRange("# UID_MIN 5\nUID_MIN\t\t 500\nUID_MAX 29999\nGID_MIN 7\n");
  EXPECT_EQ(given.min, 500u);
  EXPECT_EQ(given.max, 29999u);
  // A value that is not a number is treated like a missing key, so each bound falls back to its
  // own default.
  const UidRange silent = peopleUidRange("UID_MIN many\nMAIL_DIR /var/mail\n");
  EXPECT_EQ(silent.min, kDefaultUidMin);
  EXPECT_EQ(silent.max, kDefaultUidMax);
}

TEST(MachineIdentityTest, PeopleAreTheAccountsInTheRangeAndNoSystemAccount) {
  // The rows sit on both sides of each bound: 1000 and 60000 are people, 999 and 60001 are not.
  // "+@netgroup" is refused although 1500 is in range. The last row has neither a shell field nor
  // a newline and still counts.
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
      "www-data:x:33:33:www-data:/var/www:/usr/sbin/nologin\n"
      "mail:x:8:8:mail:/var/mail:/usr/sbin/nologin\n"
      "alice:x:1000:1000:Alice,,,:/home/alice:/bin/bash\n"
      "svc:x:999:999::/var/lib/svc:/usr/sbin/nologin\n"
      "bob:x:60000:60000::/home/b:/bin/sh\n"
      "carol:x:60001:60001::/home/carol:/bin/sh\n"
      "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
      "+@netgroup:x:1500:1500:::\n"
      "broken line\n"
      "dave:x:notanumber:1::/home/dave:/bin/sh\n"
      "erin:x:1200:1200::/home/erin";
  // The third field is the comment field up to its first comma, so "Alice,,," gives "Alice".
  EXPECT_EQ(
      peopleAccounts(passwd, UidRange{}),
      (std::vector<Person>{
          {"alice", "/home/alice", "Alice"}, {"bob", "/home/b", ""}, {"erin", "/home/erin", ""}}));
  // The range alone lets svc in, so a nologin shell does not exclude an account.
  EXPECT_EQ(peopleAccounts(passwd, UidRange{500, 999}),
            (std::vector<Person>{{"svc", "/var/lib/svc"}}));
}

TEST(MachineIdentityTest, MachineIdIsItsFirstLineOf32HexDigits) {
  EXPECT_EQ(machineIdOf("5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60\n"), "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60");
  EXPECT_EQ(machineIdOf("5F0C3E9A1B2D4C6E8F0A1B2C3D4E5F60"), "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60");
  // Besides the empty and the worded file, these are 31 digits, 32 digits with a letter after
  // them, and 32 characters ending in "g". Each gives an empty id, not a shortened one.
  for (const char* odd :
       {"", "uninitialized\n", "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f6\n",
        "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60x\n", "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5fg0\n"}) {
    EXPECT_EQ(machineIdOf(odd), "") << odd;
  }
}

TEST(MachineIdentityTest, ReadsTheFilesUnderTheRoot) {
  qztest::TempDir root;
  root.writeFile("etc/resolv.conf", "search lab.example.net\n");
  root.writeFile("etc/hosts", "127.0.1.1 kestrel.lab.example.net kestrel.home.example.org\n");
  // With 2000 as the lower bound alice (1000) drops out and jdoe (2001) stays, which shows that
  // this file's range is applied to the accounts in passwd. The upper bound keeps its default.
  root.writeFile("etc/login.defs", "UID_MIN 2000\n");
  root.writeFile("etc/passwd",
                 "alice:x:1000:1000::/home/alice:/bin/sh\n"
                 "jdoe:x:2001:2001::/home/jdoe:/bin/sh\n");
  root.writeFile("etc/machine-id", "5F0C3E9A1B2D4C6E8F0A1B2C3D4E5F60\n");
  // The resolver's domains come before those from hosts, and lab.example.net, found in both, is
  // listed once.
  EXPECT_EQ(readMachineIdentity(root.path(), "kestrel"),
            (MachineIdentity{"kestrel",
                             {"lab.example.net", "home.example.org"},
                             {{"jdoe", "/home/jdoe"}},
                             "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60",
                             {2000, kDefaultUidMax}}));
}

TEST(MachineIdentityTest, MissingFilesAndFilesThatAreNoFilesGiveNothing) {
  qztest::TempDir root;
  // A directory can be opened for reading but not read, so this covers a failure after the open.
  root.makeDirectory("etc/resolv.conf");
  ASSERT_EQ(mkfifo(root.pathOf("etc/passwd").c_str(), 0600), 0);
  // A FIFO with no writer would block a reader that waited on it.
  qztest::BoundedCall<MachineIdentity> read(
      [path = root.path()] { return readMachineIdentity(path, ""); });
  // The time limit turns a blocked read into a failed test instead of a test run that hangs.
  const std::optional<MachineIdentity> identity = read.resultWithin(std::chrono::seconds(5));
  if (!identity) {
    // Opening the write end releases a reader blocked in open, and closing it gives that reader
    // end of file. O_NONBLOCK keeps this open itself from waiting when no reader is there.
    const int writer = open(root.pathOf("etc/passwd").c_str(), O_WRONLY | O_NONBLOCK);
    close(writer);
    FAIL() << "the read waited";
  }
  // Nothing found equals a default identity, including the default UID range.
  EXPECT_EQ(*identity, MachineIdentity{});
}

}  // namespace
}  // namespace platform
