// The consistent mapping of one report: each original, by category, gets a stand-in the
// first time it is seen and the same one ever after; different originals never share one.
// Stand-ins are numbered in the order originals are first seen, so nothing of an original
// goes into its stand-in. Every original spelling that was replaced is recorded, in order,
// for the mapping file.
//
//   StandIns s;
//   s.ipv4(0x0A000007) == u"192.0.2.1";  s.ipv4(0x0A000007) == u"192.0.2.1" (again)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/redaction/address_scan.h"

namespace redact {

// kWord: a word or a match of a pattern the site asked to hide ("word-N").
enum class Category { kIpv4, kIpv6, kMac, kEmail, kUser, kHost, kDomain, kSecret, kWord };
inline constexpr std::size_t kCategoryCount = 9;

// A spelling with its hash worked out beforehand, so that a scan on another thread does that
// part of the look-up.
struct HashedSpelling {
  std::u16string_view text;
  std::size_t hash;
};
inline std::size_t spellingHash(std::u16string_view s) {
  return std::hash<std::u16string_view>{}(s);
}
inline bool operator==(const std::u16string& a, const HashedSpelling& b) { return a == b.text; }

// The category's name in the mapping file.
std::string_view categoryName(Category category);

struct Replacement {
  Category category;
  std::u16string original;  // as it stood in the report
  std::u16string standIn;

  friend bool operator==(const Replacement&, const Replacement&) = default;
};

class StandIns {
 public:
  // Each returns the stand-in of an original given in its normal form (the address's value,
  // a name in lower case); `spelling` is the original as it stood, for the record.
  const std::u16string& ipv4(std::uint32_t value, std::u16string_view spelling);
  const std::u16string& ipv6(const Ipv6Bytes& bytes, std::u16string_view spelling);
  // `lowerHex` is the address's digits alone, two per group.
  const std::u16string& mac(std::u16string_view lowerHex, std::u16string_view spelling);
  const std::u16string& email(std::u16string_view lower, std::u16string_view spelling);
  const std::u16string& user(std::u16string_view lower, std::u16string_view spelling);
  const std::u16string& host(std::u16string_view lower, std::u16string_view spelling);
  const std::u16string& domain(std::u16string_view lower, std::u16string_view spelling);
  const std::u16string& secret(std::u16string_view value);
  const std::u16string& word(std::u16string_view lower, std::u16string_view spelling);

  // The same stand-ins written as the original was: an IPv4 address with dashes
  // ("ip-10-0-0-7"), a hardware address as bare hex ("enx525400123456") or in dotted groups
  // of four ("5254.0012.3456"), a domain as a directory's name ("dc=example,dc=net"). One
  // original in two spellings has one stand-in in two spellings.
  // An address's reverse name is written so too ("1.2.0.192.in-addr.arpa", the nibbles of
  // 2001:db8::1 before "ip6.arpa").
  enum class Spelling {
    kDashedIpv4,
    kBareHex,
    kDottedHex,
    kDirectoryName,
    kReverseIpv4,
    kReverseIpv6
  };
  const std::u16string& ipv4As(std::uint32_t value, std::u16string_view spelling, Spelling as);
  const std::u16string& ipv6As(const Ipv6Bytes& bytes, std::u16string_view spelling, Spelling as);
  const std::u16string& macAs(std::u16string_view lowerHex, std::u16string_view spelling,
                              Spelling as);
  const std::u16string& domainAs(std::u16string_view lower, std::u16string_view spelling,
                                 Spelling as);

  // Gives names their stand-ins ahead of the scan, so that the machine's own host name is
  // always host-1 and its domains domain-1, domain-2... in the resolver's order. Nothing is
  // recorded until a name is actually replaced.
  void reserveHost(std::u16string_view lower);
  void reserveDomain(std::u16string_view lower);

  // The stand-in of a spelling already replaced, or nothing: the cheap way for a spelling
  // met again, as most are, before its normal form is worked out.
  const std::u16string* cached(Category category, std::u16string_view spelling) const;
  const std::u16string* cached(Category category, const HashedSpelling& spelling) const;

  // Every replaced spelling, in the order first replaced.
  std::vector<Replacement> replacements() const;
  std::size_t replacementCount() const { return order_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const { return spellingHash(s); }
    std::size_t operator()(const HashedSpelling& s) const { return s.hash; }
  };
  using Table = std::unordered_map<std::u16string, std::u16string, Hash, std::equal_to<>>;
  const std::u16string& lookUp(Category category, std::u16string key, std::u16string_view spelling);
  const std::u16string& lookUpAs(Category category, std::u16string key,
                                 std::u16string_view spelling, Spelling as);
  const std::u16string& standInOf(Category category, std::u16string key);
  std::u16string next(Category category, std::u16string_view key);
  void record(Category category, std::u16string_view spelling, const std::u16string& standIn);

  struct Network {
    std::size_t index;    // in the order networks are first met
    std::uint64_t hosts;  // hosts given a stand-in in it so far
  };
  std::unordered_map<std::uint32_t, Network> ipv4Networks_;   // by the original's /24
  std::unordered_map<std::u16string, Network> ipv6Networks_;  // by the original's /64
  Table tables_[kCategoryCount];
  std::uint32_t counts_[kCategoryCount] = {};
  std::uint32_t people_ = 0;         // users and e-mail addresses share one numbering
  Table spellings_[kCategoryCount];  // every spelling replaced, to its stand-in
  // The spellings in the order first replaced, as their entries above, which stay where they
  // are: the record costs no second copy of every original.
  std::vector<std::pair<Category, const Table::value_type*>> order_;
};

}  // namespace redact
