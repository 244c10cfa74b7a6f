// Recognisers of network addresses at the front of a text: IPv4 dotted quads, IPv6 in every
// textual form (compressed, with an embedded IPv4 tail) and hardware (MAC) addresses. Each
// reads a bounded number of code units, so a scan built on them stays linear; each checks
// what follows the address, the caller what precedes it.
//
//   std::uint32_t v;
//   ipv4At(u"10.0.0.7:22", v) == 8;   // the port is not part of the address
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace redact {

// The length of the IPv4 address that `s` starts with (0 when none): four decimal parts of
// at most three digits, each at most 255, not followed by another digit or ".digit".
std::size_t ipv4At(std::u16string_view s, std::uint32_t& value);

using Ipv6Bytes = std::array<std::uint8_t, 16>;

// The length of the IPv6 address that `s` starts with (0 when none): eight groups of one to
// four hex digits, or fewer with one "::", the last two groups possibly an IPv4 address.
// The address must not run on into more hex groups or letters; a zone ("%eth0"), a port or
// a prefix length after it is not part of it.
std::size_t ipv6At(std::u16string_view s, Ipv6Bytes& bytes);

// The length of the reverse name of an address that `s` starts with (0 when none), its zone
// included: an IPv6 address as its 32 hex digits in reverse, one a label, before "ip6.arpa"
// ("7.0.0.0.[...].2.d.f.ip6.arpa"), or an IPv4 address as its four parts in reverse before
// "in-addr.arpa" ("7.0.0.10.in-addr.arpa"), in any case, not running on into a letter or digit.
std::size_t reverseIpv6At(std::u16string_view s, Ipv6Bytes& bytes);
std::size_t reverseIpv4At(std::u16string_view s, std::uint32_t& value);

// The length of the hardware address that `s` starts with (0 when none): six or more
// (up to 32) pairs of hex digits joined by ':', or exactly six joined by '-'.
std::size_t macAt(std::u16string_view s, std::size_t& groups);

}  // namespace redact
