// Stand-in shapes: addresses from the ranges set aside for documentation, names in the
// reserved example domain, secrets as a numbered marker.
#include "host/redaction/stand_ins.h"

#include <array>

namespace redact {
namespace {

std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string decimal(std::uint32_t n) { return ascii(std::to_string(n)); }

std::u16string hexByte(unsigned byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  return {static_cast<char16_t>(kDigits[byte >> 4 & 0xF]),
          static_cast<char16_t>(kDigits[byte & 0xF])};
}

std::u16string dotted(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return decimal(a) + u"." + decimal(b) + u"." + decimal(c) + u"." + decimal(d);
}

// The stand-in /24 networks in order: the three documentation networks, then the 512 of the
// benchmarking network 198.18.0.0/15. Nothing when they are used up.
bool ipv4Network(std::uint32_t index, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  struct Net {
    std::uint32_t a, b, c;
  };
  constexpr std::array<Net, 3> kDocumentation = {{{192, 0, 2}, {198, 51, 100}, {203, 0, 113}}};
  if (index < kDocumentation.size()) {
    a = kDocumentation[index].a, b = kDocumentation[index].b, c = kDocumentation[index].c;
    return true;
  }
  // Index 3 becomes 0 and gives 198.18.0, index 259 becomes 256 and gives 198.19.0, and index 514
  // gives the last one, 198.19.255. From 515 on there is none left.
  index -= kDocumentation.size();
  if (index >= 512) return false;
  a = 198, b = 18 + (index >> 8), c = index & 0xFF;
  return true;
}

// One group without its leading zeros but with at least one digit: 0x0db8 gives "db8" and 0 gives
// "0". Bits above the lowest 16 are dropped, so callers split larger numbers first.
std::u16string hexGroup(std::uint32_t value) {
  std::u16string out = hexByte(value >> 8 & 0xFF) + hexByte(value & 0xFF);
  while (out.size() > 1 && out[0] == u'0') out.erase(0, 1);
  return out;
}

// The stand-in of the `host`-th address (from 1) of the `network`-th /64 (from 0):
// 2001:db8:0:N::H, so addresses of one network share one stand-in network.
std::u16string ipv6StandIn(std::uint32_t network, std::uint64_t host) {
  // Network 0 with host 1 gives 2001:db8::1, network 1 with host 2 gives 2001:db8:0:1::2, and
  // network 0x10000 with host 1 gives 2001:db8:1:0::1. For network 0 the one ":" added completes
  // the "::".
  std::u16string out = u"2001:db8:";
  if (network > 0xFFFF) {
    out += hexGroup(network >> 16) + u":" + hexGroup(network & 0xFFFF) + u"::";
  } else if (network > 0) {
    out += u"0:" + hexGroup(network) + u"::";
  } else {
    out += u":";
  }
  if (host > 0xFFFF) out += hexGroup(static_cast<std::uint32_t>(host >> 16 & 0xFFFF)) + u":";
  return out + hexGroup(static_cast<std::uint32_t>(host & 0xFFFF));
}

std::uint32_t parseDotted(std::u16string_view key) {
  std::uint32_t value = 0, part = 0;
  for (char16_t c : key) {
    if (c == u'.') {
      value = value << 8 | part;
      part = 0;
    } else {
      part = part * 10 + (c - u'0');
    }
  }
  return value << 8 | part;
}

// A locally administered address of the original's length: 02:00:...:00 and the number in
// the last three pairs.
std::u16string macStandIn(std::uint32_t n, std::size_t groups) {
  std::u16string out = u"02";
  // Fills the middle so that the length matches: with 6 groups it adds two, and 02, those two and
  // the three number bytes make six, so number 1 is 02:00:00:00:00:01.
  for (std::size_t i = 1; i + 3 < groups; ++i) out += u":00";
  out += u":" + hexByte(n >> 16 & 0xFF) + u":" + hexByte(n >> 8 & 0xFF) + u":" + hexByte(n & 0xFF);
  return out;
}

// The canonical stand-in written in another spelling.
std::u16string respelled(const std::u16string& standIn, StandIns::Spelling as) {
  std::u16string out;
  switch (as) {
    case StandIns::Spelling::kDashedIpv4:
      out = standIn;
      for (char16_t& c : out) {
        if (c == u'.') c = u'-';
      }
      return out;
    case StandIns::Spelling::kBareHex:
    case StandIns::Spelling::kDottedHex:
      for (char16_t c : standIn) {
        if (c == u':') continue;
        // A dot goes before the fifth digit, when `out` holds 4 units, and before the ninth, when
        // it holds 9 with the first dot: 02:00:00:00:00:01 becomes 0200.0000.0001.
        if (as == StandIns::Spelling::kDottedHex && !out.empty() && (out.size() + 1) % 5 == 0) {
          out.push_back(u'.');
        }
        out.push_back(c);
      }
      return out;
    case StandIns::Spelling::kReverseIpv4: {
      // The four parts, last first.
      std::u16string_view rest = standIn;
      while (!rest.empty()) {
        const std::size_t dot = rest.rfind(u'.');
        out += rest.substr(dot == std::u16string_view::npos ? 0 : dot + 1);
        out += u'.';
        rest = rest.substr(0, dot == std::u16string_view::npos ? 0 : dot);
      }
      return out + u"in-addr.arpa";
    }
    case StandIns::Spelling::kReverseIpv6: {
      // The 32 hex digits, last first.
      Ipv6Bytes bytes{};
      ipv6At(standIn, bytes);
      constexpr char16_t kHex[] = u"0123456789abcdef";
      for (std::size_t b = bytes.size(); b-- > 0;) {
        out += kHex[bytes[b] & 0xF];
        out += u'.';
        out += kHex[bytes[b] >> 4];
        out += u'.';
      }
      return out + u"ip6.arpa";
    }
    case StandIns::Spelling::kDirectoryName: {
      out = u"dc=";
      // Each dot starts a new component: domain-1.example becomes dc=domain-1,dc=example.
      for (char16_t c : standIn) out += c == u'.' ? std::u16string(u",dc=") : std::u16string(1, c);
      return out;
    }
  }
  return standIn;
}

}  // namespace

std::string_view categoryName(Category category) {
  // Indexed by the category's number, so the names must stay in the order of the enumerators.
  constexpr std::array<std::string_view, kCategoryCount> kNames = {
      "ipv4", "ipv6", "mac", "email", "user", "host", "domain", "secret", "word"};
  return kNames[static_cast<std::size_t>(category)];
}

std::u16string StandIns::next(Category category, std::u16string_view key) {
  // Must run once per new original only, since it uses up a number; standInOf and the reserve
  // calls look in the table first for that reason.
  const std::uint32_t n = ++counts_[static_cast<std::size_t>(category)];
  switch (category) {
    case Category::kIpv4: {
      // Addresses of one /24 get hosts of one stand-in /24, numbered in the order met; the
      // network's own address (.0) and its broadcast (.255) stay what they are.
      const std::uint32_t value = parseDotted(key);
      // The map's size is read before the insertion, so the first network gets index 0. For a
      // known network the new value is discarded and its host count goes on.
      Network& net =
          ipv4Networks_.try_emplace(value >> 8, Network{ipv4Networks_.size(), 0}).first->second;
      std::uint32_t a = 0, b = 0, c = 0;
      const std::uint32_t last = value & 0xFF;
      if (!ipv4Network(static_cast<std::uint32_t>(net.index), a, b, c)) {
        return u"[ipv4-" + decimal(n) + u"]";
      }
      if (last == 0 || last == 255) return dotted(a, b, c, last);
      return dotted(a, b, c, static_cast<std::uint32_t>(++net.hosts));
    }
    case Category::kIpv6: {
      // The same for a /64: its first 16 hex digits of the key.
      std::u16string prefix(key.substr(0, 16));
      Network& net = ipv6Networks_.try_emplace(std::move(prefix), Network{ipv6Networks_.size(), 0})
                         .first->second;
      return ipv6StandIn(static_cast<std::uint32_t>(net.index), ++net.hosts);
    }
    case Category::kMac:
      // The key holds two hex digits per byte and no separators, so half its length is the number
      // of groups.
      return macStandIn(n, key.size() / 2);
    case Category::kEmail:
      return u"user-" + decimal(++people_) + u"@example.com";
    case Category::kUser:
      return u"user-" + decimal(++people_);
    case Category::kHost:
      return u"host-" + decimal(n);
    case Category::kDomain:
      return u"domain-" + decimal(n) + u".example";
    case Category::kSecret:
      return u"[secret-" + decimal(n) + u"]";
    case Category::kWord:
      return u"word-" + decimal(n);
  }
  return {};
}

void StandIns::record(Category category, std::u16string_view spelling,
                      const std::u16string& standIn) {
  Table& spellings = spellings_[static_cast<std::size_t>(category)];
  const auto [entry, added] = spellings.emplace(std::u16string(spelling), standIn);
  if (added) order_.emplace_back(category, &*entry);
}

// Lists spellings in the order first recorded. Names that were only reserved do not appear, as
// they have a key but no spelling yet.
std::vector<Replacement> StandIns::replacements() const {
  std::vector<Replacement> out;
  out.reserve(order_.size());
  for (const auto& [category, entry] : order_)
    out.push_back({category, entry->first, entry->second});
  return out;
}

const std::u16string* StandIns::cached(Category category, std::u16string_view spelling) const {
  const Table& spellings = spellings_[static_cast<std::size_t>(category)];
  const auto found = spellings.find(spelling);
  return found == spellings.end() ? nullptr : &found->second;
}

const std::u16string* StandIns::cached(Category category, const HashedSpelling& spelling) const {
  const Table& spellings = spellings_[static_cast<std::size_t>(category)];
  const auto found = spellings.find(spelling);
  return found == spellings.end() ? nullptr : &found->second;
}

const std::u16string& StandIns::lookUp(Category category, std::u16string key,
                                       std::u16string_view spelling) {
  if (const std::u16string* known = cached(category, spelling)) return *known;
  if (category == Category::kSecret) {
    // A secret is its own key: the table of spellings is the only one it needs.
    record(category, spelling, next(category, key));
    return *cached(category, spelling);
  }
  const std::u16string& standIn = standInOf(category, std::move(key));
  record(category, spelling, standIn);
  return standIn;
}

const std::u16string& StandIns::standInOf(Category category, std::u16string key) {
  Table& table = tables_[static_cast<std::size_t>(category)];
  auto found = table.find(key);
  if (found == table.end()) {
    // Made in a statement of its own, because next reads the key that the following line moves
    // away.
    std::u16string standIn = next(category, key);
    found = table.emplace(std::move(key), std::move(standIn)).first;
  }
  return found->second;
}

const std::u16string& StandIns::lookUpAs(Category category, std::u16string key,
                                         std::u16string_view spelling, Spelling as) {
  if (const std::u16string* known = cached(category, spelling)) return *known;
  record(category, spelling, respelled(standInOf(category, std::move(key)), as));
  // The respelled text was a temporary; the reference returned must be to the table's copy.
  return *cached(category, spelling);
}

const std::u16string& StandIns::ipv4As(std::uint32_t value, std::u16string_view spelling,
                                       Spelling as) {
  return lookUpAs(Category::kIpv4,
                  dotted(value >> 24, value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF),
                  spelling, as);
}

const std::u16string& StandIns::ipv6As(const Ipv6Bytes& bytes, std::u16string_view spelling,
                                       Spelling as) {
  std::u16string key;
  // All 16 bytes are written out in full, so short and long spellings of one address meet in one
  // key, whose first 16 digits are the /64.
  for (std::uint8_t b : bytes) key += hexByte(b);
  return lookUpAs(Category::kIpv6, std::move(key), spelling, as);
}

const std::u16string& StandIns::macAs(std::u16string_view lowerHex, std::u16string_view spelling,
                                      Spelling as) {
  return lookUpAs(Category::kMac, std::u16string(lowerHex), spelling, as);
}

const std::u16string& StandIns::domainAs(std::u16string_view lower, std::u16string_view spelling,
                                         Spelling as) {
  return lookUpAs(Category::kDomain, std::u16string(lower), spelling, as);
}

const std::u16string& StandIns::ipv4(std::uint32_t value, std::u16string_view spelling) {
  return lookUp(Category::kIpv4,
                dotted(value >> 24, value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF), spelling);
}

const std::u16string& StandIns::ipv6(const Ipv6Bytes& bytes, std::u16string_view spelling) {
  std::u16string key;
  for (std::uint8_t b : bytes) key += hexByte(b);
  return lookUp(Category::kIpv6, std::move(key), spelling);
}

const std::u16string& StandIns::mac(std::u16string_view lowerHex, std::u16string_view spelling) {
  return lookUp(Category::kMac, std::u16string(lowerHex), spelling);
}

const std::u16string& StandIns::email(std::u16string_view lower, std::u16string_view spelling) {
  return lookUp(Category::kEmail, std::u16string(lower), spelling);
}

const std::u16string& StandIns::user(std::u16string_view lower, std::u16string_view spelling) {
  return lookUp(Category::kUser, std::u16string(lower), spelling);
}

const std::u16string& StandIns::host(std::u16string_view lower, std::u16string_view spelling) {
  return lookUp(Category::kHost, std::u16string(lower), spelling);
}

const std::u16string& StandIns::domain(std::u16string_view lower, std::u16string_view spelling) {
  return lookUp(Category::kDomain, std::u16string(lower), spelling);
}

const std::u16string& StandIns::word(std::u16string_view lower, std::u16string_view spelling) {
  return lookUp(Category::kWord, std::u16string(lower), spelling);
}

// The value is taken as it is, without folding case, so secrets that differ only in case get
// different numbers.
const std::u16string& StandIns::secret(std::u16string_view value) {
  return lookUp(Category::kSecret, std::u16string(value), value);
}

void StandIns::reserveHost(std::u16string_view lower) {
  Table& table = tables_[static_cast<std::size_t>(Category::kHost)];
  if (!table.contains(std::u16string(lower))) {
    table.emplace(std::u16string(lower), next(Category::kHost, lower));
  }
}

// Does for domains what reserveHost does for hosts, with the domains' own table and counter.
void StandIns::reserveDomain(std::u16string_view lower) {
  Table& table = tables_[static_cast<std::size_t>(Category::kDomain)];
  if (!table.contains(std::u16string(lower))) {
    table.emplace(std::u16string(lower), next(Category::kDomain, lower));
  }
}

}  // namespace redact
