// Sorting the machine's names into what the scan looks up.
#include "host/redaction/known_names.h"

#include <algorithm>

#include "host/redaction/ascii_class.h"

namespace redact {
namespace {

bool isNameUnit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

bool isSeparator(char16_t c) { return c == u'.' || c == u'-' || c == u'_'; }

// A name the scan can find: name characters only, starting and ending with a letter or digit.
bool isFindable(std::string_view name) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), isNameUnit)) return false;
  return isAlnum(static_cast<char16_t>(name.front())) &&
         isAlnum(static_cast<char16_t>(name.back()));
}

std::u16string lowerOf(std::string_view s) {
  std::u16string out;
  for (char c : s) out.push_back(lowerAscii(static_cast<char16_t>(static_cast<unsigned char>(c))));
  return out;
}

// Accounts named so are common enough on servers ("deploy", "backup", "build") that their
// names are everywhere in logs as ordinary words too.
constexpr std::u16string_view kOrdinaryWords[] = {
    u"admin",  u"app",   u"backup",  u"build",   u"data",    u"demo",    u"deploy", u"dev",
    u"docker", u"git",   u"guest",   u"media",   u"monitor", u"ops",     u"runner", u"service",
    u"share",  u"staff", u"student", u"support", u"sync",    u"test",    u"tester", u"user",
    u"users",  u"web",   u"worker",  u"www",     u"ci",      u"backups", u"mail",   u"report"};

// Domains whose parent is a registry's, not an organisation's ("example.co.uk" has the parent
// "co.uk"): a second-level label of these under a two-letter country code.
constexpr std::u16string_view kRegistryLabels[] = {u"co",  u"com", u"net", u"org", u"gov",
                                                   u"edu", u"ac",  u"or",  u"ne",  u"go"};

// The parent of a domain that an organisation holds ("ops.example-corp.io" has the parent
// "example-corp.io"); empty when the parent would be a registry's or a top-level domain.
std::u16string_view organisationParent(std::u16string_view domain) {
  const std::size_t dot = domain.find(u'.');
  if (dot == std::u16string_view::npos) return {};
  const std::u16string_view parent = domain.substr(dot + 1);
  const std::size_t last = parent.rfind(u'.');
  if (last == std::u16string_view::npos) return {};
  const std::u16string_view second = parent.substr(0, last);
  const std::u16string_view top = parent.substr(last + 1);
  if (second.find(u'.') == std::u16string_view::npos && top.size() == 2) {
    for (std::u16string_view label : kRegistryLabels) {
      if (second == label) return {};
    }
  }
  return parent;
}

std::string_view lastComponent(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isOrdinaryWord(std::u16string_view lower) {
  for (std::u16string_view word : kOrdinaryWords) {
    if (word == lower) return true;
  }
  return false;
}

std::u16string lowerText(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = lowerAscii(c);
  return out;
}

KnownNames::KnownNames(const platform::MachineIdentity& identity, const SiteKnowledge& site)
    : peopleUids_(identity.peopleUids) {
  for (const std::string& word : site.allow) allowed_.push_back(lowerOf(word));
  addSiteWords(site);
  std::string_view host = identity.hostName;
  std::string_view hostDomain;
  if (const std::size_t dot = host.find('.'); dot != std::string_view::npos) {
    hostDomain = host.substr(dot + 1);
    host = host.substr(0, dot);
  }
  // "localhost" names every machine, so it names none.
  if (isFindable(host) && lowerOf(host) != u"localhost") {
    hostName_ = lowerOf(host);
    add(host, NameKind::kHost, hostName_);
  }
  std::vector<std::string_view> domains;
  if (!hostDomain.empty()) domains.push_back(hostDomain);
  for (const std::string& domain : identity.domains) domains.push_back(domain);
  for (std::string_view domain : domains) addDomain(domain);
  for (const std::string& domain : site.domains) addDomain(domain);
  // The organisation's own parent domain names it as well: its other machines live there
  // ("gitlab.example-corp.io" beside the search domain "ops.example-corp.io").
  const std::size_t configured = domainsInOrder_.size();
  for (std::size_t d = 0; d < configured; ++d) {
    const std::u16string parent(organisationParent(domainsInOrder_[d]));
    if (!parent.empty()) addDomain(std::string(parent.begin(), parent.end()));
  }
  domains_ = domainsInOrder_;
  for (const std::u16string& domain : domains_) {
    domainEndings_[domain.back() >> 6 & 1] |= std::uint64_t{1} << (domain.back() & 63);
  }
  std::stable_sort(domains_.begin(), domains_.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });

  // The machine's ID names it as surely as its host name (the journal's folder is named so).
  // Its UUID form too, 8-4-4-4-12 ("01234567-89ab-cdef-0123-456789abcdef"), as tools that
  // read it as a UUID write it.
  if (!identity.machineId.empty() && isFindable(identity.machineId)) {
    add(identity.machineId, NameKind::kHost, lowerOf(identity.machineId));
    if (identity.machineId.size() == 32) {
      const std::string_view id = identity.machineId;
      const std::string uuid = std::string(id.substr(0, 8)) + "-" + std::string(id.substr(8, 4)) +
                               "-" + std::string(id.substr(12, 4)) + "-" +
                               std::string(id.substr(16, 4)) + "-" + std::string(id.substr(20));
      add(uuid, NameKind::kHost, lowerOf(identity.machineId));
    }
  }
  for (const platform::Person& person : identity.people) {
    if (!isFindable(person.name)) continue;
    const std::u16string key = lowerOf(person.name);
    add(person.name, NameKind::kUser, key);
    // A home folder named otherwise than its account still names the person.
    const std::string_view folder = lastComponent(person.home);
    if (person.home.starts_with("/home/") && isFindable(folder)) add(folder, NameKind::kUser, key);
    // The full name's words name the person too ("Maria Hoffmann"), but not one that is an
    // ordinary word ("Build Service") or an initial.
    std::string_view full = person.fullName;
    while (!full.empty()) {
      const std::size_t blank = full.find(' ');
      const std::string_view part = full.substr(0, blank);
      full = blank == std::string_view::npos ? std::string_view{} : full.substr(blank + 1);
      if (part.size() < 3 || !isFindable(part) || isOrdinaryWord(lowerOf(part))) continue;
      add(part, NameKind::kUser, key);
    }
  }
}

bool KnownNames::allowed(std::u16string_view text) const {
  for (const std::u16string& word : allowed_) {
    if (word.size() == text.size() && lowerText(text) == word) return true;
  }
  return false;
}

void KnownNames::addDomain(std::string_view domain) {
  while (domain.ends_with('.')) domain.remove_suffix(1);
  const std::u16string lower = lowerOf(domain);
  if (!isFindable(domain) || lower == u"local" || lower == u"localdomain" || allowed(lower)) return;
  if (std::find(domainsInOrder_.begin(), domainsInOrder_.end(), lower) == domainsInOrder_.end()) {
    domainsInOrder_.push_back(lower);
  }
}

void KnownNames::addSiteWords(const SiteKnowledge& site) {
  for (const std::string& word : site.words) {
    if (isFindable(word)) add(word, NameKind::kWord, lowerOf(word));
  }
}

void KnownNames::notePrefix(std::u16string_view lower) {
  const char16_t a = lower[0];
  if (lower.size() == 1 || isSeparator(lower[1])) {
    single_[a >> 6 & 1] |= std::uint64_t{1} << (a & 63);
  } else {
    pairs_[a & 127][lower[1] >> 6 & 1] |= std::uint64_t{1} << (lower[1] & 63);
  }
}

void KnownNames::add(std::string_view name, NameKind kind, std::u16string key) {
  std::u16string lower = lowerOf(name);
  if (allowed(lower)) return;
  notePrefix(lower);
  const KnownName known{kind, std::move(key), kind == NameKind::kUser && isOrdinaryWord(lower)};
  if (std::any_of(lower.begin(), lower.end(), isSeparator)) {
    for (const auto& [existing, unused] : compound_) {
      if (existing == lower) return;
    }
    compound_.emplace_back(std::move(lower), known);
    return;
  }
  if (lower.size() < 64) lengths_ |= std::uint64_t{1} << lower.size();
  initials_[lower[0] >> 6 & 1] |= std::uint64_t{1} << (lower[0] & 63);
  words_.emplace(std::move(lower), known);  // the first kind given a name keeps it
}

const KnownName* KnownNames::wordName(std::u16string_view word) const {
  if (word.empty() || word.size() >= 64 || !(lengths_ >> word.size() & 1)) return nullptr;
  const char16_t first = lowerAscii(word[0]);
  if (first >= 128 || !(initials_[first >> 6] >> (first & 63) & 1)) return nullptr;
  const auto found = words_.find(lowerText(word));
  return found == words_.end() ? nullptr : &found->second;
}

}  // namespace redact
