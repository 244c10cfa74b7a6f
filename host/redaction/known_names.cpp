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

std::string_view lastComponent(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::u16string lowerText(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = lowerAscii(c);
  return out;
}

KnownNames::KnownNames(const platform::MachineIdentity& identity) {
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
  for (std::string_view domain : domains) {
    while (domain.ends_with('.')) domain.remove_suffix(1);
    const std::u16string lower = lowerOf(domain);
    if (!isFindable(domain) || lower == u"local" || lower == u"localdomain") continue;
    if (std::find(domainsInOrder_.begin(), domainsInOrder_.end(), lower) == domainsInOrder_.end()) {
      domainsInOrder_.push_back(lower);
    }
  }
  domains_ = domainsInOrder_;
  for (const std::u16string& domain : domains_) {
    domainEndings_[domain.back() >> 6 & 1] |= std::uint64_t{1} << (domain.back() & 63);
  }
  std::stable_sort(domains_.begin(), domains_.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });

  // The machine's ID names it as surely as its host name (the journal's folder is named so).
  if (!identity.machineId.empty() && isFindable(identity.machineId)) {
    add(identity.machineId, NameKind::kHost, lowerOf(identity.machineId));
  }
  for (const platform::Person& person : identity.people) {
    if (!isFindable(person.name)) continue;
    const std::u16string key = lowerOf(person.name);
    add(person.name, NameKind::kUser, key);
    // A home folder named otherwise than its account still names the person.
    const std::string_view folder = lastComponent(person.home);
    if (person.home.starts_with("/home/") && isFindable(folder)) add(folder, NameKind::kUser, key);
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
  notePrefix(lower);
  const KnownName known{kind, std::move(key)};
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
