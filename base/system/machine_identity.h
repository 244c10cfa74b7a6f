// What names this machine and its people: the host name, the resolver's domains and the
// accounts the system gives to people. The redactor hides these; reading them is the only
// part that touches the system, so tests give a fixed identity instead.
//
//   MachineIdentity identity = readMachineIdentity("/", localHostName());
//   identity.people[0].name == "alice"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Person {
  std::string name;  // the account's login name
  std::string home;  // its home directory, as the user database gives it
  std::string fullName =
      {};  // the first part of its comment field ("Maria Hoffmann"), may be empty

  friend bool operator==(const Person&, const Person&) = default;
};

// The UIDs the system gives to people when its login configuration is silent.
inline constexpr unsigned long kDefaultUidMin = 1000;
inline constexpr unsigned long kDefaultUidMax = 60000;

struct UidRange {
  unsigned long min = kDefaultUidMin;
  unsigned long max = kDefaultUidMax;

  friend bool operator==(const UidRange&, const UidRange&) = default;
};

struct MachineIdentity {
  std::string hostName;  // may be a fully qualified name
  // The resolver's search list and domain, in its order, then the domains etc/hosts gives
  // the machine's own names ("127.0.1.1 kestrel.lab.example.net kestrel").
  std::vector<std::string> domains;
  std::vector<Person> people;  // accounts with a UID in the people's range
  std::string machineId;       // etc/machine-id's 32 hex digits; empty when none
  UidRange peopleUids = {};    // the people's range, for accounts the machine lacks

  friend bool operator==(const MachineIdentity&, const MachineIdentity&) = default;
};

// The host name the kernel holds (gethostname); empty when it cannot be read.
std::string localHostName();

// Reads etc/resolv.conf, etc/hosts, etc/login.defs, etc/passwd and etc/machine-id under `root` ("/"
// for the machine itself). A file that is missing or unreadable gives nothing of its kind; lines
// that are not understood are skipped.
MachineIdentity readMachineIdentity(const std::string& root, std::string hostName);

// The pure parts, for the files' contents.
std::vector<std::string> resolverDomains(std::string_view resolvConf);
// The domains of the names on etc/hosts lines that name the host (its name alone or as a
// name's first label, in any case): "kestrel.lab.example.net" gives "lab.example.net".
std::vector<std::string> hostsDomains(std::string_view hosts, std::string_view hostName);
UidRange peopleUidRange(std::string_view loginDefs);
std::vector<Person> peopleAccounts(std::string_view passwd, UidRange range);
// The ID of etc/machine-id's first line: 32 hex digits, in lower case; empty otherwise.
std::string machineIdOf(std::string_view contents);

}  // namespace platform
