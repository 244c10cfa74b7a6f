// Hand-written recognisers: each is a small state walk over at most a few dozen code units.
#include "host/redaction/address_scan.h"

#include "host/redaction/ascii_class.h"

namespace redact {
namespace {

constexpr std::size_t kMaxMacGroups = 32;

// One to three decimal digits worth at most 255; their count, 0 when none.
std::size_t octetAt(std::u16string_view s, std::size_t at, unsigned& value) {
  std::size_t n = 0;
  value = 0;
  while (n < 3 && isDigit(unitAt(s, at + n))) {
    value = value * 10 + (s[at + n] - u'0');
    ++n;
  }
  if (n == 0 || value > 255 || isDigit(unitAt(s, at + n))) return 0;
  return n;
}

// One to four hex digits; their count, 0 when none or when a fifth follows.
std::size_t hexGroupAt(std::u16string_view s, std::size_t at, unsigned& value) {
  std::size_t n = 0;
  value = 0;
  while (n < 4 && isHexDigit(unitAt(s, at + n))) {
    value = value * 16 + hexValue(s[at + n]);
    ++n;
  }
  if (isHexDigit(unitAt(s, at + n))) return 0;
  return n;
}

}  // namespace

std::size_t ipv4At(std::u16string_view s, std::uint32_t& value) {
  std::size_t at = 0;
  value = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (unitAt(s, at) != u'.') return 0;
      ++at;
    }
    unsigned octet = 0;
    const std::size_t n = octetAt(s, at, octet);
    if (n == 0) return 0;
    value = value << 8 | octet;
    at += n;
  }
  if (unitAt(s, at) == u'.' && isDigit(unitAt(s, at + 1))) return 0;
  return at;
}

namespace {

// The length of `zone` (in ASCII lower case) at `at` in any case, 0 when it does not stand
// there or runs on into a letter, digit or '-'.
std::size_t zoneAt(std::u16string_view s, std::size_t at, std::u16string_view zone) {
  for (std::size_t k = 0; k < zone.size(); ++k) {
    if (lowerAscii(unitAt(s, at + k)) != zone[k]) return 0;
  }
  const char16_t after = unitAt(s, at + zone.size());
  return isAlnum(after) || after == u'-' ? 0 : zone.size();
}

}  // namespace

std::size_t reverseIpv6At(std::u16string_view s, Ipv6Bytes& bytes) {
  std::size_t at = 0;
  for (int nibble = 31; nibble >= 0; --nibble) {
    const char16_t c = unitAt(s, at);
    if (!isHexDigit(c) || unitAt(s, at + 1) != u'.') return 0;
    const auto value = static_cast<std::uint8_t>(hexValue(c));
    std::uint8_t& byte = bytes[static_cast<std::size_t>(nibble / 2)];
    byte = nibble % 2 == 1 ? value : static_cast<std::uint8_t>(byte | value << 4);
    at += 2;
  }
  const std::size_t zone = zoneAt(s, at, u"ip6.arpa");
  return zone == 0 ? 0 : at + zone;
}

std::size_t reverseIpv4At(std::u16string_view s, std::uint32_t& value) {
  std::size_t at = 0;
  value = 0;
  for (int part = 0; part < 4; ++part) {
    unsigned octet = 0;
    const std::size_t n = octetAt(s, at, octet);
    if (n == 0 || unitAt(s, at + n) != u'.') return 0;
    value |= static_cast<std::uint32_t>(octet) << (8 * part);
    at += n + 1;
  }
  const std::size_t zone = zoneAt(s, at, u"in-addr.arpa");
  return zone == 0 ? 0 : at + zone;
}

std::size_t ipv6At(std::u16string_view s, Ipv6Bytes& bytes) {
  unsigned groups[8] = {};
  int count = 0;
  int compressedAt = -1;  // how many groups stand before the "::"
  std::size_t at = 0;
  if (unitAt(s, 0) == u':' && unitAt(s, 1) == u':') {
    compressedAt = 0;
    at = 2;
  }
  std::size_t end = at;  // the end of the address read so far
  while (count < 8) {
    std::uint32_t v4 = 0;
    const std::size_t v4Length = at > 0 && count <= 6 ? ipv4At(s.substr(at), v4) : 0;
    if (v4Length > 0) {
      groups[count++] = v4 >> 16;
      groups[count++] = v4 & 0xFFFF;
      end = at + v4Length;
      break;
    }
    unsigned value = 0;
    const std::size_t n = hexGroupAt(s, at, value);
    if (n == 0) break;  // a lone ':' at the end belongs to what follows, not to the address
    groups[count++] = value;
    at += n;
    end = at;
    if (count == 8) break;
    if (unitAt(s, at) == u':' && unitAt(s, at + 1) == u':') {
      if (compressedAt >= 0) break;
      compressedAt = count;
      at += 2;
      end = at;
    } else if (unitAt(s, at) == u':') {
      ++at;
    } else {
      break;
    }
  }
  if (compressedAt < 0 ? count != 8 : count > 7) return 0;
  // Running on into more of the same kind means this was not an address but something
  // longer that only starts like one.
  const char16_t next = unitAt(s, end);
  if (isAlnum(next) ||
      (next == u':' && (isHexDigit(unitAt(s, end + 1)) || unitAt(s, end + 1) == u':'))) {
    return 0;
  }
  if (next == u'.' && isDigit(unitAt(s, end + 1))) return 0;
  const int tail = compressedAt < 0 ? 0 : count - compressedAt;
  unsigned full[8] = {};
  for (int i = 0; i < count - tail; ++i) full[i] = groups[i];
  for (int i = 0; i < tail; ++i) full[8 - tail + i] = groups[count - tail + i];
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xFF);
  }
  return end;
}

std::size_t macAt(std::u16string_view s, std::size_t& groups) {
  const char16_t separator = unitAt(s, 2);
  if (separator != u':' && separator != u'-') return 0;
  const std::size_t limit = separator == u'-' ? 6 : kMaxMacGroups;
  std::size_t at = 0;
  groups = 0;
  while (groups < limit && isHexDigit(unitAt(s, at)) && isHexDigit(unitAt(s, at + 1)) &&
         !isHexDigit(unitAt(s, at + 2))) {
    ++groups;
    at += 2;
    if (groups == limit || unitAt(s, at) != separator || !isHexDigit(unitAt(s, at + 1))) break;
    ++at;
  }
  if (groups < 6 || (separator == u'-' && groups != 6)) return 0;
  const char16_t next = unitAt(s, at);
  if (isAlnum(next) || (next == separator && isHexDigit(unitAt(s, at + 1)))) return 0;
  return at;
}

}  // namespace redact
