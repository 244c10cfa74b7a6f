// The machine's own names, ready for the scan: its host name, its domains (longest first)
// and its people's names, all in ASCII lower case. Names that the scan could never find
// (empty, or holding characters no word of a log holds) are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/system/machine_identity.h"
#include "host/redaction/ascii_class.h"
#include "host/redaction/site_knowledge.h"

namespace redact {

enum class NameKind { kHost, kUser, kWord };

struct KnownName {
  NameKind kind;
  std::u16string key;  // the name whose stand-in this is: a home folder's name maps to its user
  // An account named like an ordinary word ("deploy", "backup"): replaced only where it
  // stands as a name (after "user", in a path, before '@'), not in ordinary prose.
  bool ordinary = false;
};

// Whether an account's name is an ordinary word of logs (in ASCII lower case).
bool isOrdinaryWord(std::u16string_view lower);

class KnownNames {
 public:
  explicit KnownNames(const platform::MachineIdentity& identity, const SiteKnowledge& site = {});

  // Whether the site said never to touch this text (compared in ASCII lower case).
  bool allowed(std::u16string_view text) const;
  bool hasAllowList() const { return !allowed_.empty(); }

  const std::u16string& hostName() const { return hostName_; }  // empty when unknown
  const platform::UidRange& peopleUids() const { return peopleUids_; }
  bool empty() const { return domains_.empty() && words_.empty() && compound_.empty(); }

  // Cheap tests that rule out nearly every word: whether a name (or a part of a compound
  // name) starts with these two units, and whether a domain ends with this one.
  bool mayStartName(char16_t first, char16_t second) const {
    const char16_t a = lowerAscii(first), b = lowerAscii(second);
    if (a >= 128) return false;
    if (single_[a >> 6] >> (a & 63) & 1) return true;
    return b < 128 && (pairs_[a][b >> 6] >> (b & 63) & 1);
  }
  bool mayEndDomain(char16_t last) const {
    const char16_t c = lowerAscii(last);
    return c < 128 && (domainEndings_[c >> 6] >> (c & 63) & 1);
  }
  const std::vector<std::u16string>& domains() const { return domains_; }  // longest first
  const std::vector<std::u16string>& domainsInOrder() const { return domainsInOrder_; }

  // The name that a word between separators ('.', '-', '_' or a token's edge) is; `word` in
  // any case. A cheap test of length and first letter comes first, as nearly every word of
  // a log is no name.
  const KnownName* wordName(std::u16string_view word) const;

  // Names holding '.', '-' or '_', which no single word can be; searched for as a whole.
  const std::vector<std::pair<std::u16string, KnownName>>& compoundNames() const {
    return compound_;
  }

 private:
  void add(std::string_view name, NameKind kind, std::u16string key);
  void addDomain(std::string_view domain);
  void addSiteWords(const SiteKnowledge& site);

  std::u16string hostName_;
  platform::UidRange peopleUids_;
  std::vector<std::u16string> allowed_;
  std::vector<std::u16string> domains_;
  std::vector<std::u16string> domainsInOrder_;
  std::unordered_map<std::u16string, KnownName> words_;
  std::vector<std::pair<std::u16string, KnownName>> compound_;
  std::uint64_t lengths_ = 0;            // bit n: some name has n code units (n < 64)
  std::uint64_t initials_[2] = {};       // bit c: some name starts with ASCII c
  std::uint64_t single_[2] = {};         // bit c: some name is the one unit c
  std::uint64_t pairs_[128][2] = {};     // [a] bit b: some name starts with a, b
  std::uint64_t domainEndings_[2] = {};  // bit c: some domain ends with c
  void notePrefix(std::u16string_view lower);
};

// ASCII lower case of ASCII text; other code units as they are.
std::u16string lowerText(std::u16string_view s);

}  // namespace redact
