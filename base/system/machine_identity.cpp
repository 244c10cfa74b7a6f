// The machine's names from gethostname(2) and from the resolver's, the login system's and
// the user database's files.
#include "base/system/machine_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>

namespace platform {
namespace {

// Larger files than this are not configuration files; reading stops there.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// The contents of a regular file; nothing for anything else (a FIFO there would block).
std::optional<std::string> readRegularFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a FIFO's writer. The type is then checked on the
  // open descriptor, so the file checked is the one read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat attributes {};
  std::optional<std::string> contents;
  if (fstat(fd, &attributes) == 0 && S_ISREG(attributes.st_mode)) {
    contents.emplace();
    char buffer[65536];
    // The size is tested before each read, so the contents can pass the limit by less than one
    // buffer.
    while (contents->size() < kMaxFileBytes) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      contents->append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return contents;
}

// `relative` comes without a leading slash. An empty root and "/" both turn "etc/hosts" into
// "/etc/hosts".
std::string joinPath(const std::string& root, std::string_view relative) {
  std::string path = root;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(relative);
  return path;
}

// The carriage return counts as a blank, so the last word of a line ending in CR LF comes out
// without it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's words, split at blanks.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Each visit gets a view into `text` without its line feed. A final line feed adds no empty line:
// "a\nb" and "a\nb\n" both give two visits, while an empty line in between is visited as an empty
// view.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    visit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The whole text must be digits that fit: an empty text, "-1", "1000x" and a number too large all
// give nothing.
std::optional<unsigned long> decimal(std::string_view digits) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Names every machine has, which identify none: not worth hiding.
bool isAnonymousDomain(std::string_view name) {
  return name.empty() || name == "local" || name == "localdomain";
}

}  // namespace

// The buffer is zeroed and one byte longer than the size passed, so the name is terminated even if
// the system cuts it.
std::string localHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return std::string(name);
}

// Collects the names of all "search" and "domain" lines in the order first seen, each once.
// "search Example.org. lan # x" gives "example.org" and "lan": case and final dots are dropped
// before the comparison, and a word starting with a comment sign ends the line.
std::vector<std::string> resolverDomains(std::string_view resolvConf) {
  std::vector<std::string> domains;
  forEachLine(resolvConf, [&](std::string_view line) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || (words[0] != "search" && words[0] != "domain")) return;
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i].starts_with('#') || words[i].starts_with(';')) break;
      std::string name = lowerAscii(words[i]);
      while (!name.empty() && name.back() == '.') name.pop_back();
      if (isAnonymousDomain(name)) continue;
      if (std::find(domains.begin(), domains.end(), name) == domains.end()) {
        domains.push_back(std::move(name));
      }
    }
  });
  return domains;
}

std::vector<std::string> hostsDomains(std::string_view hosts, std::string_view hostName) {
  std::vector<std::string> domains;
  const std::string host = lowerAscii(hostName.substr(0, hostName.find('.')));
  // "localhost" names the loopback address on any machine, so domains found beside it would say
  // nothing about this one.
  if (host.empty() || host == "localhost") return domains;
  forEachLine(hosts, [&](std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> names = wordsOf(line);
    if (names.size() < 2) return;
    names.erase(names.begin());  // the address
    const auto firstLabel = [](std::string_view name) { return name.substr(0, name.find('.')); };
    if (std::none_of(names.begin(), names.end(),
                     [&](std::string_view name) { return lowerAscii(firstLabel(name)) == host; })) {
      return;
    }
    for (std::string_view name : names) {
      const std::size_t dot = name.find('.');
      if (dot == std::string_view::npos || lowerAscii(firstLabel(name)) != host) continue;
      std::string domain = lowerAscii(name.substr(dot + 1));
      while (!domain.empty() && domain.back() == '.') domain.pop_back();
      // A domain of a single label is left out here, so "web.lan" adds nothing, whereas
      // resolverDomains keeps "lan".
      if (isAnonymousDomain(domain) || domain.find('.') == std::string::npos) continue;
      if (std::find(domains.begin(), domains.end(), domain) == domains.end()) {
        domains.push_back(std::move(domain));
      }
    }
  });
  return domains;
}

// A key that is absent or has no valid number leaves the default of UidRange in place, and the
// last valid line for a key wins. A commented "#UID_MIN" is a different word and does not match.
UidRange peopleUidRange(std::string_view loginDefs) {
  UidRange range;
  forEachLine(loginDefs, [&](std::string_view line) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.size() < 2) return;
    const std::optional<unsigned long> value = decimal(words[1]);
    if (!value) return;
    if (words[0] == "UID_MIN") range.min = *value;
    if (words[0] == "UID_MAX") range.max = *value;
  });
  return range;
}

std::vector<Person> peopleAccounts(std::string_view passwd, UidRange range) {
  std::vector<Person> people;
  forEachLine(passwd, [&](std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Empty fields are kept, so the positions stay fixed: name 0, uid 2, comment 4, home 5.
    // Splitting stops after seven.
    while (fields.size() < 7) {
      const std::size_t colon = line.find(':', at);
      fields.push_back(line.substr(at, colon == std::string_view::npos ? colon : colon - at));
      if (colon == std::string_view::npos) break;
      at = colon + 1;
    }
    // Six fields are enough because the home directory, fields[5], is the last one used; a line
    // without a shell still counts.
    if (fields.size() < 6 || fields[0].empty()) return;
    // Lines of the network user database's compatibility syntax name no account.
    if (fields[0].starts_with('+') || fields[0].starts_with('-')) return;
    const std::optional<unsigned long> uid = decimal(fields[2]);
    // Both ends of the range are included. "nobody" is refused by name, since a wide range could
    // take in its uid.
    if (!uid || *uid < range.min || *uid > range.max || fields[0] == "nobody") return;
    // Only the part before the first comma is kept: "Web Admin,Room 4" gives "Web Admin". Without
    // a comma the whole field stays.
    const std::string_view comment = fields[4].substr(0, fields[4].find(','));
    people.push_back({std::string(fields[0]), std::string(fields[5]), std::string(comment)});
  });
  return people;
}

// Accepts only a first line of exactly 32 hexadecimal digits and returns it in lower case; a
// trailing blank or carriage return makes it 33 characters and gives an empty string.
std::string machineIdOf(std::string_view contents) {
  const std::string_view line = contents.substr(0, contents.find('\n'));
  if (line.size() != 32) return "";
  for (char c : line) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return "";
  }
  return lowerAscii(line);
}

// Each file that cannot be read just leaves its part of the identity as it was, so there is always
// a result. `root` lets the same names be read from another tree, but the host name is the
// caller's.
MachineIdentity readMachineIdentity(const std::string& root, std::string hostName) {
  MachineIdentity identity;
  identity.hostName = std::move(hostName);
  if (std::optional<std::string> resolvConf = readRegularFile(joinPath(root, "etc/resolv.conf"))) {
    identity.domains = resolverDomains(*resolvConf);
  }
  if (std::optional<std::string> hosts = readRegularFile(joinPath(root, "etc/hosts"))) {
    // Takes the name from `identity`, because the parameter has been moved from. Domains already
    // found in the resolver's file are not added twice.
    for (std::string& domain : hostsDomains(*hosts, identity.hostName)) {
      if (std::find(identity.domains.begin(), identity.domains.end(), domain) ==
          identity.domains.end()) {
        identity.domains.push_back(std::move(domain));
      }
    }
  }
  const std::optional<std::string> loginDefs = readRegularFile(joinPath(root, "etc/login.defs"));
  // The range has to be known before the accounts are read, since peopleAccounts filters by it.
  const UidRange range = loginDefs ? peopleUidRange(*loginDefs) : UidRange{};
  identity.peopleUids = range;
  if (std::optional<std::string> passwd = readRegularFile(joinPath(root, "etc/passwd"))) {
    identity.people = peopleAccounts(*passwd, range);
  }
  if (std::optional<std::string> machineId = readRegularFile(joinPath(root, "etc/machine-id"))) {
    identity.machineId = machineIdOf(*machineId);
  }
  return identity;
}

}  // namespace platform
