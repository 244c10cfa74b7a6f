// One left-to-right scan per text. The scan stops only where something can start: a letter
// or digit after a character that is neither (a word's start), or a ':' there (an IPv6
// address such as "::1"). At a start it tries the addresses, then reads the whole word
// (letters, digits, '.', '-', '_') and decides by what follows it: '@' an e-mail address,
// "://" a URL's credentials, '=' or ':' a setting whose key may name a secret; the word
// itself may be a known name. The scan then goes on after the word, so each word is read
// once.
#include "host/redaction/redactor.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

#include "host/redaction/address_scan.h"
#include "host/redaction/ascii_class.h"
#include "host/redaction/command_secrets.h"
#include "host/redaction/secret_keys.h"
#include "host/redaction/token_shapes.h"

namespace redact {
namespace {

bool isSeparator(char16_t c) { return c == u'.' || c == u'-' || c == u'_'; }
bool isLocalPartUnit(char16_t c) { return isWordUnit(c) || c == u'+' || c == u'%'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Where a command's name may stand: at the start of a text or line, after a blank, a path's
// '/', a quote, a '=' (sudo's COMMAND=) or a shell's separators.
bool mayPrecedeCommand(char16_t c) {
  return c == 0 || isSpace(c) || c == u'/' || c == u'=' || c == u'\'' || c == u'"' || c == u'(' ||
         c == u'|' || c == u';' || c == u'&' || c == u'`';
}

// The path segments after which a URL's path is a webhook's secret.
bool isHookSegment(std::u16string_view word) {
  return equalsIgnoringCase(word, "services") || equalsIgnoringCase(word, "hooks") ||
         equalsIgnoringCase(word, "webhooks") || equalsIgnoringCase(word, "webhook");
}

// Characters that end a URL's authority (its "user:password@host:port" part).
bool endsAuthority(char16_t c) {
  return c == u'/' || c == u'?' || c == u'#' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' ||
         c == u'\\' || c == u'`' || isSpace(c) || c < 0x20;
}

// The last labels of systemd's unit names ("user@1000.service"), which look like mail
// domains but name no mail host.
bool isUnitSuffix(std::u16string_view label) {
  static constexpr std::array<std::string_view, 11> kUnitSuffixes = {
      "service", "socket", "target", "mount",  "automount", "timer",
      "slice",   "scope",  "path",   "device", "swap"};
  for (std::string_view suffix : kUnitSuffixes) {
    if (equalsIgnoringCase(label, suffix)) return true;
  }
  return false;
}

// The length of a mail domain at the front of `s` (0 when none): at least two labels of
// letters, digits and '-', the last all letters and at least two of them.
std::size_t mailDomainLength(std::u16string_view s) {
  std::size_t n = 0;
  while (n < s.size() && (isAlnum(s[n]) || s[n] == u'.' || s[n] == u'-')) ++n;
  while (n > 0 && (s[n - 1] == u'.' || s[n - 1] == u'-')) --n;
  const std::u16string_view domain = s.substr(0, n);
  const std::size_t lastDot = domain.rfind(u'.');
  if (lastDot == std::u16string_view::npos || lastDot == 0) return 0;
  if (domain.find(u"..") != std::u16string_view::npos) return 0;
  const std::u16string_view top = domain.substr(lastDot + 1);
  if (top.size() < 2 || isUnitSuffix(top)) return 0;
  for (char16_t c : top) {
    if (!isAlpha(c)) return 0;
  }
  return n;
}

bool equalsLower(std::u16string_view s, std::u16string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (lowerAscii(s[i]) != lower[i]) return false;
  }
  return true;
}

// The words before an IPv4-shaped number that make it a version ("firmware version 1.2.3.4").
bool isVersionWord(std::u16string_view word) {
  static constexpr std::array<std::string_view, 9> kVersionWords = {
      "version", "ver", "firmware", "fw", "release", "build", "revision", "rev", "bios"};
  for (std::string_view v : kVersionWords) {
    if (equalsIgnoringCase(word, v)) return true;
  }
  return false;
}

// The first labels of kernel settings ("vm.swappiness", "net.ipv4.ip_forward"): a host named
// so is not meant there.
bool isSettingsNamespace(std::u16string_view label) {
  static constexpr std::array<std::string_view, 10> kNamespaces = {
      "abi", "crypto", "debug", "dev", "fs", "kernel", "net", "sunrpc", "user", "vm"};
  for (std::string_view ns : kNamespaces) {
    if (equalsIgnoringCase(label, ns)) return true;
  }
  return false;
}

// The words that say the next one is an account's name: "user NAME", "for NAME", "USER=NAME".
bool isAccountWord(std::u16string_view word) {
  static constexpr std::array<std::string_view, 14> kAccountWords = {
      "user", "for",       "by",    "account", "login",    "logname", "owner",
      "as",   "sudo_user", "ruser", "acct",    "username", "uid",     "auid"};
  for (std::string_view w : kAccountWords) {
    if (equalsIgnoringCase(word, w)) return true;
  }
  return false;
}

// The words that name a DHCP client's identifier, which is a hardware address or holds one.
bool isClientIdWord(std::u16string_view word) {
  static constexpr std::array<std::string_view, 6> kClientIdWords = {
      "client-id", "clientid", "client-identifier", "client_id", "dhcp-client-identifier", "duid"};
  for (std::string_view w : kClientIdWords) {
    if (equalsIgnoringCase(word, w)) return true;
  }
  return false;
}

bool isUpperOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || isDigit(c); }

// The value of the decimal digits `s` starts with, and their count; 0 digits when none.
std::size_t decimalAt(std::u16string_view s, unsigned long& value) {
  std::size_t n = 0;
  value = 0;
  while (n < s.size() && n < 10 && isDigit(s[n])) value = value * 10 + (s[n++] - u'0');
  return n;
}

// Four decimal parts of at most 255 joined by '-' ("10-20-30-40"), as cloud host names
// spell their address; its length, 0 when none.
std::size_t dashedIpv4At(std::u16string_view s, std::uint32_t& value) {
  std::size_t at = 0;
  value = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (unitAt(s, at) != u'-') return 0;
      ++at;
    }
    unsigned long octet = 0;
    const std::size_t n = decimalAt(s.substr(at), octet);
    if (n == 0 || n > 3 || octet > 255) return 0;
    value = value << 8 | static_cast<std::uint32_t>(octet);
    at += n;
  }
  if (isAlnum(unitAt(s, at)) || (unitAt(s, at) == u'-' && isDigit(unitAt(s, at + 1)))) return 0;
  return at;
}

// Three groups of four hex digits joined by '.' ("5254.003a.7b9c"), as switches write a
// hardware address; at least one of the digits a letter, so that numbers are none.
bool isDottedMac(std::u16string_view word) {
  if (word.size() != 14 || word[4] != u'.' || word[9] != u'.') return false;
  bool letter = false;
  for (std::size_t i = 0; i < 14; ++i) {
    if (i == 4 || i == 9) continue;
    if (!isHexDigit(word[i])) return false;
    letter = letter || isAlpha(word[i]);
  }
  return letter;
}

// Whether a word of this first unit and length can be an address spelled as a name: "ip-",
// "enx", a dotted hardware address, or a DHCP client's identifier's key.
inline bool mayBeSpelledAddress(char16_t first, char16_t second, std::size_t length) {
  if (length == 14) return true;  // "5254.003a.7b9c"
  switch (first | 0x20) {
    case u'i':
      return (second | 0x20) == u'p';
    case u'e':
      return length == 15;
    case u'c':
      return length >= 8 && (second | 0x20) == u'l';
    case u'd':
      return (second | 0x20) == u'u' || (second | 0x20) == u'h';
    default:
      return false;
  }
}

// Addresses that identify no machine, left as they are so the report keeps reading well:
// the unspecified and loopback addresses, the broadcast address and netmasks.
bool isAnonymousIpv4(std::uint32_t v) {
  if (v == 0 || v >> 24 == 127) return true;
  const std::uint32_t inverted = ~v;
  return v >> 24 == 255 && (inverted & (inverted + 1)) == 0;  // contiguous ones from the top
}

bool isAnonymousIpv6(const Ipv6Bytes& bytes) {
  for (std::size_t i = 0; i < 15; ++i) {
    if (bytes[i] != 0) return false;
  }
  return bytes[15] <= 1;
}

}  // namespace

// The state of one text's scan: the text and what was found in it so far. A scan only
// reads the known names, so scans of different texts may run at once; the stand-ins are
// given afterwards, in the texts' order (Redactor::apply).
class Redactor::Scan {
 public:
  Scan(std::u16string_view in, const KnownNames& names, std::vector<Finding>& found)
      : in_(in), names_(names), found_(found) {}

  void run();

 private:
  char16_t at(std::size_t i) const { return unitAt(in_, i); }
  std::u16string_view span(std::size_t begin, std::size_t end) const {
    return in_.substr(begin, end - begin);
  }
  void found(Category category, std::size_t begin, std::size_t end,
             const std::u16string* key = nullptr) {
    found_.push_back({begin, end, category, key, spellingHash(span(begin, end))});
  }
  // A person known only by where the name stands, whose name the report then hides
  // everywhere (Redactor::redactLearnedNames).
  void foundPerson(std::size_t begin, std::size_t end) {
    found(Category::kUser, begin, end);
    found_.back().learned = true;
  }

  std::size_t addressLength(std::size_t i, char16_t previous) const;
  std::size_t address(std::size_t i, char16_t previous);
  struct Word {
    std::size_t end = 0;
    bool dots = false;    // holds a '.'
    bool dashes = false;  // holds a '-' or '_'
    bool mayStartAddress = false;
    bool mayHoldName = false;  // a part of it starts as a known name does
  };
  // Whether '=' or ':' follows the word, after a closing quote and blanks: a setting's form.
  bool separatorFollows(std::size_t end) const {
    std::size_t q = end;
    if (at(q) == u'"' || at(q) == u'\'') ++q;
    while (isBlank(at(q))) ++q;
    return at(q) == u'=' || at(q) == u':';
  }
  Word wordAt(std::size_t i) const;
  std::size_t word(std::size_t i, const Word& w);

  bool email(std::size_t i, std::size_t end, std::size_t& next);
  bool realm(std::size_t i, std::size_t atSign, std::size_t& next);
  std::size_t urlCredentials(std::size_t afterScheme);
  bool setting(std::size_t i, std::size_t end, std::size_t& next);
  bool bearer(std::size_t i, std::size_t end, std::size_t& next);
  bool blankSeparatedSetting(std::size_t i, std::size_t end, std::size_t& next);
  bool shapedSecret(std::size_t i, std::size_t& next);
  bool optionValue(std::size_t i, std::size_t end, std::size_t& next);
  bool valueAfterBlanks(std::size_t end, bool optionEnds, std::size_t& next);
  bool xmlValue(std::size_t i, std::size_t end, std::size_t& next);
  bool hookPath(std::size_t i, std::size_t end, std::size_t& next);
  void command(std::size_t i, std::size_t end);
  std::size_t takePending(std::size_t i);
  bool domainName(std::size_t i, std::size_t end, bool dotted);
  void names(std::size_t i, std::size_t end);
  bool isVersion(std::size_t i) const;
  bool standsAsName(std::size_t begin, std::size_t end) const;
  bool spelledAddress(std::size_t i, std::size_t end, std::size_t& next);
  bool directoryName(std::size_t i, std::size_t& next);
  bool accountInContext(std::size_t i, std::size_t end, std::size_t& next);
  void knownName(std::size_t begin, std::size_t end, const KnownName& name);

  std::u16string_view in_;
  const KnownNames& names_;
  std::vector<Finding>& found_;
  std::size_t noEmailBefore_ = 0;   // no e-mail address starts before here
  std::size_t noKeyEndBefore_ = 0;  // no private key block's END line starts before here
  std::size_t urlEnd_ = 0;          // the end of the last URL met, for its path's secrets
  std::size_t commandRead_ = 0;     // a command's arguments were read to here
  // Secrets found ahead of the scan (a command's password arguments), taken when the scan
  // reaches them, so that what is found stays in the text's order.
  std::vector<Span> pending_;
  std::size_t nextPending_ = std::u16string_view::npos;
};

void Redactor::Scan::run() {
  const std::size_t n = in_.size();
  std::size_t i = 0;
  while (i < n) {
    if (i >= nextPending_) {
      i = takePending(i);
      continue;
    }
    const char16_t c = in_[i];
    if (!isAlnum(c) && c != u':') {
      if (c == u'$' && (i == 0 || (!isAlnum(in_[i - 1]) && in_[i - 1] != u'$'))) {
        if (const std::size_t length = cryptHashAt(in_.substr(i))) {
          found(Category::kSecret, i, i + length);
          i += length;
          continue;
        }
      }
      ++i;
      continue;
    }
    const char16_t previous = i > 0 ? in_[i - 1] : char16_t{0};
    if (isAlnum(previous)) {
      ++i;
      continue;
    }
    if (c == u':') {
      const std::size_t end = address(i, previous);
      i = end > 0 ? end : i + 1;
      continue;
    }
    const Word w = wordAt(i);
    if (nextPending_ < w.end) {  // a secret joined to its option: "-pSECRET"
      i = nextPending_;
      continue;
    }
    // A reverse name ("7.0.0.10.in-addr.arpa", the 32 nibbles of an IPv6 address before
    // "ip6.arpa") is its address, replaced whole in the same spelling.
    if (w.dots && isHexDigit(c) && at(i + 1) == u'.' && w.end - i >= 20) {
      Ipv6Bytes bytes{};
      std::uint32_t value = 0;
      if (const std::size_t n = reverseIpv6At(in_.substr(i), bytes)) {
        if (!isAnonymousIpv6(bytes)) found(Category::kIpv6, i, i + n);
        i += n;
        continue;
      }
      if (const std::size_t n = reverseIpv4At(in_.substr(i), value)) {
        if (!isAnonymousIpv4(value)) found(Category::kIpv4, i, i + n);
        i += n;
        continue;
      }
    }
    if (w.mayStartAddress) {
      if (const std::size_t end = address(i, previous)) {
        i = end;
        continue;
      }
    }
    i = word(i, w);
  }
}

// Takes the secret found ahead that the scan has reached, as far as no finding before it
// already took it.
std::size_t Redactor::Scan::takePending(std::size_t i) {
  const Span span = pending_.back();
  pending_.pop_back();
  nextPending_ = pending_.empty() ? std::u16string_view::npos : pending_.back().begin;
  const std::size_t begin = std::max(i, span.begin);
  if (begin >= span.end) return i;
  found(Category::kSecret, begin, span.end);
  return span.end;
}

std::size_t Redactor::Scan::addressLength(std::size_t i, char16_t previous) const {
  const std::u16string_view rest = in_.substr(i);
  const char16_t c = in_[i];
  if (previous != u':' && previous != u'.' && (isHexDigit(c) || c == u':')) {
    std::size_t groups = 0;
    if (isHexDigit(c)) {
      if (const std::size_t n = macAt(rest, groups)) return n;
    }
    Ipv6Bytes bytes{};
    if (const std::size_t n = ipv6At(rest, bytes)) return n;
  }
  std::uint32_t value = 0;
  if (isDigit(c) && previous != u'.') return ipv4At(rest, value);
  return 0;
}

// Whether the IPv4-shaped number at `i` is a version: a product's ("Chrome/120.0.0.0", a
// capitalised word and '/' at the start of a token, not a path) or one a word names ("firmware
// version 1.2.3.4").
bool Redactor::Scan::isVersion(std::size_t i) const {
  if (i == 0) return false;
  std::size_t k = i;
  if (in_[i - 1] == u'/') {
    k = i - 1;
    std::size_t letters = 0;
    while (k > 0 && i - k < 40 && (isWordUnit(in_[k - 1]))) {
      letters += isAlpha(in_[k - 1]) ? 1 : 0;
      --k;
    }
    const char16_t before = k > 0 ? in_[k - 1] : char16_t{0};
    // Products are named with a capital ("Chrome/", "Edg/", "Version/"); paths rarely are.
    return letters > 0 && k < i - 1 && in_[k] >= u'A' && in_[k] <= u'Z' &&
           (before == 0 || isSpace(before) || before == u'(' || before == u'"' || before == u';' ||
            before == u',');
  }
  while (k > 0 && i - k < 4 && (isBlank(in_[k - 1]) || in_[k - 1] == u':' || in_[k - 1] == u'=')) {
    --k;
  }
  const std::size_t wordEnd = k;
  while (k > 0 && wordEnd - k < 9 && isAlpha(in_[k - 1])) --k;
  return wordEnd > k && (k == 0 || !isAlnum(in_[k - 1])) && isVersionWord(span(k, wordEnd));
}

// Replaces the address at `i`; the position after it, or 0 when none starts there.
std::size_t Redactor::Scan::address(std::size_t i, char16_t previous) {
  const std::u16string_view rest = in_.substr(i);
  const char16_t c = in_[i];
  if (previous != u':' && previous != u'.' && (isHexDigit(c) || c == u':')) {
    std::size_t groups = 0;
    if (const std::size_t n = isHexDigit(c) ? macAt(rest, groups) : 0) {
      found(Category::kMac, i, i + n);
      return i + n;
    }
    Ipv6Bytes bytes{};
    if (const std::size_t n = ipv6At(rest, bytes)) {
      if (!isAnonymousIpv6(bytes)) found(Category::kIpv6, i, i + n);
      return i + n;
    }
  }
  std::uint32_t value = 0;
  if (isDigit(c) && previous != u'.') {
    if (const std::size_t n = ipv4At(rest, value)) {
      if (!isAnonymousIpv4(value) && !isVersion(i)) found(Category::kIpv4, i, i + n);
      return i + n;
    }
  }
  return 0;
}

// A word runs over letters, digits, '.', '-' and '_', but stops before a '-' or '_' that
// joins an address to it ("eth0-10.0.0.7"), so the address is found on its own. What the
// word holds and what follows it say which recognisers can match at all, so that most words
// (nearly all of a log's) cost one look at each of their code units.
Redactor::Scan::Word Redactor::Scan::wordAt(std::size_t i) const {
  Word w;
  w.mayHoldName = names_.mayStartName(in_[i], at(i + 1));
  std::size_t j = i + 1;
  for (; j < in_.size() && isWordUnit(in_[j]); ++j) {
    const char16_t c = in_[j];
    if (!isSeparator(c)) continue;
    if (c == u'.') {
      w.dots = true;
    } else {
      w.dashes = true;
      if (isHexDigit(at(j + 1)) && addressLength(j + 1, c) > 0) break;
    }
    w.mayHoldName = w.mayHoldName || names_.mayStartName(at(j + 1), at(j + 2));
  }
  w.end = j;
  const char16_t first = in_[i];
  const char16_t next = at(j);
  w.mayStartAddress = (isDigit(first) && w.dots) ||
                      (isHexDigit(first) && (next == u':' || (w.dashes && at(i + 2) == u'-')));
  return w;
}

std::size_t Redactor::Scan::word(std::size_t i, const Word& w) {
  const std::size_t j = w.end;
  const char16_t next = at(j);
  std::size_t after = j;
  if (mayStartToken(in_[i], at(i + 1)) && shapedSecret(i, after)) return after;
  if (mayBeSpelledAddress(in_[i], at(i + 1), j - i) && spelledAddress(i, j, after)) return after;
  if ((next == u'=' && (in_[i] | 0x20) == u'd' && (at(i + 1) | 0x20) == u'c' && j - i == 2) &&
      directoryName(i, after)) {
    return after;
  }
  if ((next == u'(' || (i > 0 && in_[i - 1] == u'(') || next == u'\\') &&
      accountInContext(i, j, after)) {
    return after;
  }
  if (j - i == 5 && in_[i] == u'B' && i >= 5 && in_[i - 1] == u'-') {
    if (const std::size_t blockEnd = privateKeyBlockEnd(in_, i - 5, noKeyEndBefore_)) {
      found(Category::kSecret, i - 5, blockEnd);  // the whole block, its BEGIN and END lines too
      return blockEnd;
    }
  }
  if ((next == u'@' || next == u'+' || next == u'%') && email(i, j, after)) return after;
  if (next == u':' && at(j + 1) == u'/' && at(j + 2) == u'/') return urlCredentials(j + 3);
  if (separatorFollows(j) && setting(i, j, after)) return after;
  if (j - i == 6 && isBlank(next) && bearer(i, j, after)) return after;
  if (isBlank(next) && j - i >= 6 && j - i <= 11 && blankSeparatedSetting(i, j, after)) {
    return after;
  }
  if (isBlank(next) && i >= 2 && in_[i - 1] == u'-' && in_[i - 2] == u'-' &&
      optionValue(i, j, after)) {
    return after;
  }
  if (next == u'>' && i > 0 && in_[i - 1] == u'<' && xmlValue(i, j, after)) return after;
  if (next == u'/' && i > 0 && in_[i - 1] == u'/' && i < urlEnd_ && hookPath(i, j, after)) {
    return after;
  }
  if (isBlank(next) && i >= commandRead_ && mayPrecedeCommand(i > 0 ? in_[i - 1] : 0) &&
      isPasswordCommand(span(i, j))) {
    command(i, j);
  }
  std::size_t end = j;  // a sentence's full stop or a trailing dash is not part of a name
  while (end > i && (in_[end - 1] == u'.' || in_[end - 1] == u'-')) --end;
  if (end > i && names_.mayEndDomain(in_[end - 1]) && domainName(i, end, w.dots)) return j;
  if (w.mayHoldName) names(i, end);
  return j;
}

bool Redactor::Scan::email(std::size_t i, std::size_t end, std::size_t& next) {
  const char16_t after = at(end);
  if ((after != u'@' && after != u'+' && after != u'%') || i < noEmailBefore_) return false;
  std::size_t k = end;
  std::size_t atSign = 1;  // "%40" is the '@' of a mail address in a URL
  while (k < in_.size() && isLocalPartUnit(in_[k])) {
    if (in_[k] == u'%' && at(k + 1) == u'4' && at(k + 2) == u'0' && k > i) {
      atSign = 3;
      break;
    }
    ++k;
  }
  const bool hasAt = atSign == 3 || at(k) == u'@';
  const std::size_t domain = hasAt ? mailDomainLength(in_.substr(k + atSign)) : 0;
  if (domain == 0) {
    if (hasAt && atSign == 1 && realm(i, k, next)) return true;
    noEmailBefore_ = k;  // every local part starting in this run would end at k too
    return false;
  }
  const std::size_t stop = k + atSign + domain;
  // "git@host.example.org:group/project.git" is an SSH remote: its user is no mailbox.
  if (at(stop) == u':' && (isAlnum(at(stop + 1)) || at(stop + 1) == u'/' || at(stop + 1) == u'~')) {
    noEmailBefore_ = k;
    return false;
  }
  found(Category::kEmail, i, stop);
  next = stop;
  return true;
}

// "user@REALM": a directory service's user in its Kerberos realm (one upper-case label; a
// realm of several labels reads as a mail address and is hidden as one).
bool Redactor::Scan::realm(std::size_t i, std::size_t atSign, std::size_t& next) {
  std::size_t r = atSign + 1;
  std::size_t letters = 0;
  while (r < in_.size() && (isUpperOrDigit(in_[r]) || in_[r] == u'-')) {
    letters += isAlpha(in_[r]) ? 1 : 0;
    ++r;
  }
  if (letters < 2 || r - atSign - 1 > 63 || isAlnum(at(r)) || at(r) == u'.') return false;
  if (!isAlpha(in_[i])) return false;
  foundPerson(i, atSign);
  found(Category::kDomain, atSign + 1, r);
  next = r;
  return true;
}

// "scheme://user:password@host": the user becomes a user's stand-in, the password a
// secret's. The authority ends at the first '/', '?', '#' or blank; its user part at the
// last '@' in it, as a browser reads it.
std::size_t Redactor::Scan::urlCredentials(std::size_t afterScheme) {
  std::size_t k = afterScheme;
  std::size_t lastAt = std::u16string_view::npos;
  while (k < in_.size() && !endsAuthority(in_[k])) {
    if (in_[k] == u'@') lastAt = k;
    ++k;
  }
  // The whole URL, so that a webhook's path is known to be one.
  std::size_t urlEnd = k;
  while (urlEnd < in_.size() && !isSpace(in_[urlEnd]) && in_[urlEnd] != u'"' &&
         in_[urlEnd] != u'\'' && in_[urlEnd] != u'<' && in_[urlEnd] != u'>' &&
         in_[urlEnd] >= 0x20) {
    ++urlEnd;
  }
  urlEnd_ = urlEnd;
  if (lastAt == std::u16string_view::npos) return afterScheme;
  const std::u16string_view userInfo = span(afterScheme, lastAt);
  const std::size_t colon = userInfo.find(u':');
  const std::size_t userEnd = colon == std::u16string_view::npos ? lastAt : afterScheme + colon;
  if (userEnd > afterScheme) found(Category::kUser, afterScheme, userEnd);
  if (userEnd + 1 < lastAt) found(Category::kSecret, userEnd + 1, lastAt);
  return lastAt;
}

// "key=value", "key: value", "\"key\": \"value\"": when the key names a secret, the value
// goes. The PAM form "pam_unix(passwd:chauthtok)" names a service, not a secret.
bool Redactor::Scan::setting(std::size_t i, std::size_t end, std::size_t& next) {
  std::size_t q = end;
  if (at(q) == u'"' || at(q) == u'\'') ++q;
  while (isBlank(at(q))) ++q;
  const char16_t separator = at(q);
  const bool isSetting =
      (separator == u'=' && at(q + 1) != u'=') ||
      (separator == u':' && at(q + 1) != u':' && !(at(q + 1) == u'/' && at(q + 2) == u'/') &&
       !(i > 0 && in_[i - 1] == u'(' && q == end));
  if (!isSetting) return false;
  // In a URL's query a value ends at the next parameter, and a few more keys name secrets.
  const bool query = i > 0 && (in_[i - 1] == u'?' || in_[i - 1] == u'&') && q == end;
  SecretKey kind = isSecretKey(span(i, end));
  if (kind == SecretKey::kNone && query && separator == u'=' && isQuerySecretKey(span(i, end))) {
    kind = SecretKey::kWord;
  }
  if (kind == SecretKey::kNone) return false;
  std::size_t v = q + 1;
  while (isBlank(at(v))) ++v;
  std::size_t valueEnd = v;
  if (at(v) == u'"' || at(v) == u'\'') {
    ++v;
    valueEnd = v + quotedValueLength(in_.substr(v), in_[v - 1]);
  } else if (kind == SecretKey::kHeader) {
    std::size_t scheme = v;
    while (isAlpha(at(scheme))) ++scheme;
    if (scheme > v && isBlank(at(scheme)) && isAuthorizationScheme(span(v, scheme))) {
      v = scheme;
      while (isBlank(at(v))) ++v;
    }
    valueEnd = v + lineValueLength(in_.substr(v));
    while (valueEnd > v && isBlank(in_[valueEnd - 1])) --valueEnd;
  } else {
    valueEnd = v + wordValueLength(in_.substr(v), query);
  }
  if (valueEnd == v) return false;
  found(Category::kSecret, v, valueEnd);
  next = valueEnd;
  return true;
}

// Tokens known by their shape ("ghp_...", "AKIA...", "eyJ....", a private key block).
bool Redactor::Scan::shapedSecret(std::size_t i, std::size_t& next) {
  const TokenMatch token = tokenAt(in_.substr(i));
  if (token.end == 0) return false;
  found(Category::kSecret, i + token.keep, i + token.end);
  next = i + token.end;
  return true;
}

// "--password SECRET", "--db-token SECRET": an option whose name names a secret, its value
// the next argument.
bool Redactor::Scan::optionValue(std::size_t i, std::size_t end, std::size_t& next) {
  if (isSecretKey(span(i, end)) == SecretKey::kNone) return false;
  return valueAfterBlanks(end, /*optionEnds=*/true, next);
}

// "<password>SECRET</password>": the element's text, to the next '<' on its line.
bool Redactor::Scan::xmlValue(std::size_t i, std::size_t end, std::size_t& next) {
  if (isSecretKey(span(i, end)) == SecretKey::kNone) return false;
  const std::size_t v = end + 1;
  std::size_t valueEnd = v;
  while (valueEnd < in_.size() && in_[valueEnd] != u'<' && in_[valueEnd] != u'\n' &&
         in_[valueEnd] != u'\r') {
    ++valueEnd;
  }
  if (valueEnd == v) return false;
  found(Category::kSecret, v, valueEnd);
  next = valueEnd;
  return true;
}

// A webhook's URL ("https://hooks.example.net/services/T0/B0/XXXX"): its path after the
// hook segment is its secret, to the query.
bool Redactor::Scan::hookPath(std::size_t i, std::size_t end, std::size_t& next) {
  if (!isHookSegment(span(i, end))) return false;
  const std::size_t v = end + 1;
  std::size_t valueEnd = v;
  while (valueEnd < urlEnd_ && in_[valueEnd] != u'?' && in_[valueEnd] != u'#') ++valueEnd;
  if (valueEnd - v < 16) return false;
  found(Category::kSecret, v, valueEnd);
  next = valueEnd;
  return true;
}

// A tool that takes a password as an argument: its arguments are read now, and the secrets
// among them taken when the scan reaches them.
void Redactor::Scan::command(std::size_t i, std::size_t end) {
  std::vector<Span> secrets;
  const std::size_t read = commandSecrets(span(i, end), in_.substr(end), secrets);
  commandRead_ = end + read;
  for (auto it = secrets.rbegin(); it != secrets.rend(); ++it) {
    pending_.push_back({end + it->begin, end + it->end});
  }
  if (!pending_.empty()) nextPending_ = pending_.back().begin;
}

// Settings that configuration files write with a blank for the '=' ("bindpw SECRET" in an
// LDAP client's file, "rootpw" in a directory server's, "requirepass" and "masterauth" in a
// key-value store's, "rocommunity"/"rwcommunity" in an SNMP agent's), at a line's start.
bool Redactor::Scan::blankSeparatedSetting(std::size_t i, std::size_t end, std::size_t& next) {
  static constexpr std::array<std::string_view, 6> kKeys = {
      "bindpw", "rootpw", "requirepass", "masterauth", "rocommunity", "rwcommunity"};
  const std::u16string_view key = span(i, end);
  bool known = false;
  for (std::string_view k : kKeys) known = known || equalsIgnoringCase(key, k);
  if (!known) return false;
  std::size_t k = i;
  while (k > 0 && isBlank(in_[k - 1])) --k;
  if (k > 0 && in_[k - 1] != u'\n' && in_[k - 1] != u'\r') return false;
  return valueAfterBlanks(end, /*optionEnds=*/false, next);
}

// The value that follows `end` after blanks, quoted (to its closing quote) or a word, taken
// as a secret. With `optionEnds`, a word that begins with '-' is the next option, and the key
// before it takes no value.
bool Redactor::Scan::valueAfterBlanks(std::size_t end, bool optionEnds, std::size_t& next) {
  std::size_t v = end;
  while (isBlank(at(v))) ++v;
  std::size_t valueEnd;
  if (at(v) == u'"' || at(v) == u'\'') {
    ++v;
    valueEnd = v + quotedValueLength(in_.substr(v), in_[v - 1]);
  } else {
    if (optionEnds && at(v) == u'-') return false;
    valueEnd = v + wordValueLength(in_.substr(v));
  }
  if (valueEnd == v) return false;
  found(Category::kSecret, v, valueEnd);
  next = valueEnd;
  return true;
}

// "Bearer <token>" wherever it stands, not only after an authorization key.
bool Redactor::Scan::bearer(std::size_t i, std::size_t end, std::size_t& next) {
  if (!equalsIgnoringCase(span(i, end), "bearer") || !isBlank(at(end))) return false;
  std::size_t v = end;
  while (isBlank(at(v))) ++v;
  const std::size_t valueEnd = v + wordValueLength(in_.substr(v));
  if (valueEnd == v) return false;
  found(Category::kSecret, v, valueEnd);
  next = valueEnd;
  return true;
}

// One of the machine's domains, or a name within one: "db.corp.example.net" becomes
// "host-2.domain-1.example".
bool Redactor::Scan::domainName(std::size_t i, std::size_t end, bool dotted) {
  const std::u16string_view name = span(i, end);
  for (const std::u16string& domain : names_.domains()) {
    const std::size_t m = domain.size();
    if (name.size() == m && equalsLower(name, domain)) {
      found(Category::kDomain, i, end, &domain);
      return true;
    }
    if (dotted && name.size() > m + 1 && name[name.size() - m - 1] == u'.' &&
        equalsLower(name.substr(name.size() - m), domain)) {
      // Two replacements around the dot, so that each part is mapped on its own.
      const std::size_t hostEnd = end - m - 1;
      found(Category::kHost, i, hostEnd);
      found(Category::kDomain, hostEnd + 1, end, &domain);
      return true;
    }
  }
  return false;
}

void Redactor::Scan::knownName(std::size_t begin, std::size_t end, const KnownName& name) {
  if (name.ordinary && !standsAsName(begin, end)) return;
  const Category category = name.kind == NameKind::kHost   ? Category::kHost
                            : name.kind == NameKind::kWord ? Category::kWord
                                                           : Category::kUser;
  found(category, begin, end, &name.key);
}

// Whether the word at [begin, end) stands where an account's name does: in a path, before
// '@', in parentheses as cron writes it, before sudo's " : ", or after a word or key that
// announces an account ("user NAME", "for NAME", "USER=NAME", "(uid=1000)").
bool Redactor::Scan::standsAsName(std::size_t begin, std::size_t end) const {
  const char16_t before = begin > 0 ? in_[begin - 1] : char16_t{0};
  const char16_t after = at(end);
  if (before == u'/' || before == u'~' || after == u'@' || after == u'/' ||
      (before == u'(' && after == u')') || after == u'(') {
    return true;
  }
  if (after == u' ' && at(end + 1) == u':' && at(end + 2) == u' ') return true;
  std::size_t k = begin;
  if (k > 0 && (in_[k - 1] == u'=' || in_[k - 1] == u':')) {
    --k;
  } else {
    while (k > 0 && begin - k < 3 && isBlank(in_[k - 1])) --k;
    if (k == begin) return false;
  }
  const std::size_t wordEnd = k;
  while (k > 0 && wordEnd - k < 10 && (isAlpha(in_[k - 1]) || in_[k - 1] == u'_')) --k;
  return wordEnd > k && (k == 0 || !isAlnum(in_[k - 1])) && isAccountWord(span(k, wordEnd));
}

// Addresses in the spellings of names: "ip-10-20-30-40" (a cloud host's name),
// "enx525400123456" (an interface named after its hardware address), "5254.0012.3456" (a
// switch's), and a DHCP client's identifier in bare hex after the word that names it.
bool Redactor::Scan::spelledAddress(std::size_t i, std::size_t end, std::size_t& next) {
  const char16_t first = lowerAscii(in_[i]);
  if (first == u'i' && lowerAscii(at(i + 1)) == u'p' && at(i + 2) == u'-') {
    std::uint32_t value = 0;
    if (const std::size_t n = dashedIpv4At(in_.substr(i + 3), value)) {
      if (!isAnonymousIpv4(value)) found(Category::kIpv4, i + 3, i + 3 + n);
      next = i + 3 + n;
      return true;
    }
    return false;
  }
  if (first == u'e' && end - i == 15 && lowerAscii(at(i + 1)) == u'n' &&
      lowerAscii(at(i + 2)) == u'x') {
    for (std::size_t k = i + 3; k < end; ++k) {
      if (!isHexDigit(in_[k])) return false;
    }
    found(Category::kMac, i + 3, end);
    next = end;
    return true;
  }
  if (end - i == 14 && isHexDigit(first) && isDottedMac(span(i, end))) {
    found(Category::kMac, i, end);
    next = end;
    return true;
  }
  if ((first == u'c' || first == u'd') && isClientIdWord(span(i, end))) {
    std::size_t v = end;
    while (isBlank(at(v)) || at(v) == u'=' || at(v) == u':' || at(v) == u'"') ++v;
    std::size_t e = v, digits = 0;
    while (e < in_.size() && (isHexDigit(in_[e]) || in_[e] == u':')) {
      digits += in_[e] != u':' ? 1 : 0;
      ++e;
    }
    while (e > v && in_[e - 1] == u':') --e;
    if (digits < 12 || digits % 2 != 0 || digits > 64 || isAlnum(at(e))) return false;
    found(Category::kMac, v, e);
    next = e;
    return true;
  }
  return false;
}

// "dc=example,dc=net": a directory's name for a domain, hidden as that domain.
bool Redactor::Scan::directoryName(std::size_t i, std::size_t& next) {
  std::size_t k = i;
  std::size_t labels = 0;
  std::size_t end = i;
  while (labels < 16 &&
         (lowerAscii(at(k)) == u'd' && lowerAscii(at(k + 1)) == u'c' && at(k + 2) == u'=')) {
    std::size_t v = k + 3;
    while (v < in_.size() && (isAlnum(in_[v]) || in_[v] == u'-')) ++v;
    if (v == k + 3) break;
    ++labels;
    end = v;
    if (at(v) != u',') break;
    k = v + 1;
    while (isBlank(at(k))) ++k;
  }
  if (labels < 2) return false;
  found(Category::kDomain, i, end);
  next = end;
  return true;
}

// A directory service's user, known by where it stands: "NAME(uid=1002)" and
// "uid=1002(NAME)" with a UID in the people's range, and "DOMAIN\NAME".
bool Redactor::Scan::accountInContext(std::size_t i, std::size_t end, std::size_t& next) {
  const platform::UidRange& range = names_.peopleUids();
  const auto isPersonsUid = [&](std::size_t digitsAt, std::size_t& digitsEnd) {
    unsigned long uid = 0;
    const std::size_t n = decimalAt(in_.substr(digitsAt), uid);
    digitsEnd = digitsAt + n;
    return n > 0 && uid >= range.min && uid <= range.max;
  };
  std::size_t digitsEnd = 0;
  if (at(end) == u'(' && span(end, std::min(in_.size(), end + 5)) == u"(uid=" &&
      isPersonsUid(end + 5, digitsEnd) && at(digitsEnd) == u')' && isAlpha(in_[i])) {
    foundPerson(i, end);
    next = end;
    return true;
  }
  if (i > 0 && in_[i - 1] == u'(' && at(end) == u')' && isAlpha(in_[i])) {
    std::size_t d = i - 1;
    while (d > 0 && i - 1 - d < 10 && isDigit(in_[d - 1])) --d;
    // "uid=", "euid=", "gid=" and their kin: a group is mostly named after its person.
    const bool idKey = d >= 4 && in_[d - 1] == u'=' &&
                       (equalsIgnoringCase(span(d - 4, d - 1), "uid") ||
                        equalsIgnoringCase(span(d - 4, d - 1), "gid"));
    if (idKey && d < i - 1 && isPersonsUid(d, digitsEnd) && digitsEnd == i - 1) {
      foundPerson(i, end);
      next = end;
      return true;
    }
  }
  if (at(end) == u'\\') {
    // The domain: upper-case letters, digits and '-', as NetBIOS names are written.
    std::size_t letters = 0;
    for (std::size_t k = i; k < end; ++k) {
      if (!isUpperOrDigit(in_[k]) && in_[k] != u'-') return false;
      letters += isAlpha(in_[k]) ? 1 : 0;
    }
    std::size_t u = end + 1;
    const bool escaped = at(u) == u'\\';  // the same, its backslash escaped
    if (escaped) ++u;
    // After a single backslash "\n", "\t" and their kin are a text's escapes, not a name.
    const char16_t c = at(u);
    if (letters < 2 || end - i > 15 || !isAlpha(c) ||
        (!escaped && (c == u'n' || c == u'r' || c == u't' || c == u'u' || c == u'x'))) {
      return false;
    }
    std::size_t e = u;
    while (e < in_.size() && (isWordUnit(in_[e]) || in_[e] == u'$')) ++e;
    while (e > u && (in_[e - 1] == u'.' || in_[e - 1] == u'-')) --e;
    found(Category::kDomain, i, end);
    foundPerson(u, e);
    next = e;
    return true;
  }
  return false;
}

// Known names as a whole word or as a part of one between separators: "alice",
// "/home/alice", "alice_backup.tar", "build-7.lan".
void Redactor::Scan::names(std::size_t i, std::size_t end) {
  std::size_t s = i;
  // "vm.swappiness": a kernel setting's name, whose first label is no host.
  if (std::size_t dot = span(i, end).find(u'.'); dot != std::u16string_view::npos && dot > 0 &&
                                                 isSettingsNamespace(span(i, i + dot)) &&
                                                 isAlpha(at(i + dot + 1))) {
    std::size_t label = i + dot + 1;
    while (label < end && isAlnum(in_[label])) ++label;
    const std::u16string_view second = span(i + dot + 1, label);
    if (!equalsIgnoringCase(second, "local") && !equalsIgnoringCase(second, "lan") &&
        !equalsIgnoringCase(second, "localdomain") && !equalsIgnoringCase(second, "internal") &&
        !equalsIgnoringCase(second, "home")) {
      s = i + dot + 1;
    }
  }
  while (s < end) {
    const std::size_t partStart = s;
    bool matched = false;
    for (const auto& [compound, name] : names_.compoundNames()) {
      const std::size_t stop = s + compound.size();
      if (stop <= end && (stop == end || isSeparator(in_[stop])) &&
          equalsLower(span(s, stop), compound)) {
        knownName(s, stop, name);
        s = stop;
        matched = true;
        break;
      }
    }
    if (!matched) {
      std::size_t t = s;
      while (t < end && !isSeparator(in_[t])) ++t;
      if (const KnownName* name = names_.wordName(span(s, t))) knownName(s, t, *name);
      s = t;
    }
    while (s < end && isSeparator(in_[s])) ++s;
    if (s == partStart) ++s;  // never stand still
  }
}

// The site's patterns as one alternation, run on each text's ASCII: every other code unit
// is given as the byte 0x01, so offsets are the text's own, and a match is cut before the
// first of them, so only ASCII is replaced.
class Redactor::Patterns {
 public:
  explicit Patterns(const std::vector<std::string>& patterns) : re_(joined(patterns), options()) {}
  bool ok() const { return re_.ok(); }

  void find(std::u16string_view text, std::vector<std::pair<std::size_t, std::size_t>>& out) const {
    std::string bytes(text.size(), '\x01');
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] < 128 && text[i] != 0) bytes[i] = static_cast<char>(text[i]);
    }
    re2::StringPiece rest(bytes);
    re2::StringPiece match;
    while (!rest.empty() && RE2::FindAndConsume(&rest, re_, &match)) {
      if (match.empty()) {  // step on, or an empty match would stand still
        if (rest.empty()) break;
        rest.remove_prefix(1);
        continue;
      }
      // Only ASCII is ever replaced: a match ends before the first unit outside it.
      const std::size_t begin = static_cast<std::size_t>(match.data() - bytes.data());
      const std::size_t end = std::min(bytes.find('\x01', begin), begin + match.size());
      if (end > begin) out.emplace_back(begin, end);
    }
  }

 private:
  static RE2::Options options() {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    o.set_log_errors(false);
    return o;
  }
  static std::string joined(const std::vector<std::string>& patterns) {
    std::string out = "(";
    for (std::size_t i = 0; i < patterns.size(); ++i)
      out += (i ? "|(?:" : "(?:") + patterns[i] + ")";
    return out + ")";
  }
  RE2 re_;
};

Redactor::Redactor(const platform::MachineIdentity& identity, const SiteKnowledge& site)
    : names_(identity, site) {
  if (!names_.hostName().empty()) standIns_.reserveHost(names_.hostName());
  for (const std::u16string& domain : names_.domainsInOrder()) standIns_.reserveDomain(domain);
  if (!site.patterns.empty()) {
    patterns_ = std::make_unique<Patterns>(site.patterns);
    if (!patterns_->ok()) throw std::invalid_argument("a redaction pattern does not compile");
  }
}

Redactor::~Redactor() = default;

std::vector<std::string_view> Redactor::categoriesReplaced() const {
  bool seen[kCategoryCount] = {};
  for (const Replacement& r : replacements()) seen[static_cast<std::size_t>(r.category)] = true;
  std::vector<std::string_view> names;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    if (seen[c]) names.push_back(categoryName(static_cast<Category>(c)));
  }
  return names;
}

// The site's pattern matches that no finding already covers, merged in order.
void Redactor::addPatternMatches(std::u16string_view text, std::vector<Finding>& found) const {
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  patterns_->find(text, matches);
  if (matches.empty()) return;
  std::vector<Finding> merged;
  merged.reserve(found.size() + matches.size());
  std::size_t f = 0;
  for (const auto& [begin, end] : matches) {
    while (f < found.size() && found[f].end <= begin) merged.push_back(found[f++]);
    if (f < found.size() && found[f].begin < end) continue;  // overlaps what was found
    if (!merged.empty() && merged.back().end > begin) continue;
    merged.push_back(
        {begin, end, Category::kWord, nullptr, spellingHash(text.substr(begin, end - begin))});
  }
  while (f < found.size()) merged.push_back(found[f++]);
  found = std::move(merged);
}

const std::u16string& Redactor::standInFor(const Finding& f, std::u16string_view spelling) {
  if (f.known) return *f.known;
  if (const std::u16string* known =
          standIns_.cached(f.category, HashedSpelling{spelling, f.hash})) {
    return *known;
  }
  switch (f.category) {
    case Category::kIpv4: {
      std::uint32_t value = 0;
      if (reverseIpv4At(spelling, value) == spelling.size()) {
        return standIns_.ipv4As(value, spelling, StandIns::Spelling::kReverseIpv4);
      }
      if (ipv4At(spelling, value) == 0 && dashedIpv4At(spelling, value) > 0) {
        return standIns_.ipv4As(value, spelling, StandIns::Spelling::kDashedIpv4);
      }
      return standIns_.ipv4(value, spelling);
    }
    case Category::kIpv6: {
      Ipv6Bytes bytes{};
      if (reverseIpv6At(spelling, bytes) == spelling.size()) {
        return standIns_.ipv6As(bytes, spelling, StandIns::Spelling::kReverseIpv6);
      }
      ipv6At(spelling, bytes);
      return standIns_.ipv6(bytes, spelling);
    }
    case Category::kMac: {
      std::u16string digits;
      for (char16_t d : spelling) {
        if (isHexDigit(d)) digits.push_back(lowerAscii(d));
      }
      if (spelling.find(u':') != std::u16string_view::npos ||
          spelling.find(u'-') != std::u16string_view::npos) {
        return standIns_.mac(digits, spelling);
      }
      return standIns_.macAs(digits, spelling,
                             spelling.find(u'.') != std::u16string_view::npos
                                 ? StandIns::Spelling::kDottedHex
                                 : StandIns::Spelling::kBareHex);
    }
    case Category::kEmail:
      return standIns_.email(lowerText(spelling), spelling);
    case Category::kUser:
      return standIns_.user(f.key ? *f.key : lowerText(spelling), spelling);
    case Category::kHost:
      return standIns_.host(f.key ? *f.key : lowerText(spelling), spelling);
    case Category::kDomain:
      if (spelling.size() > 3 && lowerAscii(spelling[0]) == u'd' &&
          lowerAscii(spelling[1]) == u'c' && spelling[2] == u'=') {
        // "dc=example,dc=net" is the domain "example.net".
        std::u16string dotted;
        for (std::size_t k = 0; k < spelling.size();) {
          if (spelling.substr(k, 3).size() == 3 && lowerAscii(spelling[k]) == u'd' &&
              lowerAscii(spelling[k + 1]) == u'c' && spelling[k + 2] == u'=') {
            if (!dotted.empty()) dotted.push_back(u'.');
            k += 3;
            while (k < spelling.size() && spelling[k] != u',')
              dotted.push_back(lowerAscii(spelling[k++]));
          } else {
            ++k;
          }
        }
        return standIns_.domainAs(dotted, spelling, StandIns::Spelling::kDirectoryName);
      }
      return standIns_.domain(f.key ? *f.key : lowerText(spelling), spelling);
    case Category::kSecret:
      return standIns_.secret(spelling);
    case Category::kWord:
      return standIns_.word(f.key ? *f.key : lowerText(spelling), spelling);
  }
  return standIns_.secret(spelling);
}

std::vector<Redactor::Finding> Redactor::scan(std::u16string_view text) const {
  std::vector<Finding> found;
  Scan(text, names_, found).run();
  if (patterns_) addPatternMatches(text, found);
  if (names_.hasAllowList()) {
    std::erase_if(found, [&](const Finding& f) {
      return names_.allowed(text.substr(f.begin, f.end - f.begin));
    });
  }
  for (Finding& f : found) {
    f.known =
        standIns_.cached(f.category, HashedSpelling{text.substr(f.begin, f.end - f.begin), f.hash});
  }
  return found;
}

std::vector<const std::u16string*> Redactor::standInsFor(std::u16string_view text,
                                                         const std::vector<Finding>& found) {
  std::vector<const std::u16string*> standIns;
  standIns.reserve(found.size());
  for (const Finding& f : found) {
    const std::u16string_view spelling = text.substr(f.begin, f.end - f.begin);
    standIns.push_back(&standInFor(f, spelling));
    if (f.learned) learn(spelling);
  }
  return standIns;
}

// Words a stand-in is made of, which a learned name must not be, or the names' pass would
// replace a part of a stand-in.
constexpr std::array<std::u16string_view, 8> kStandInWords = {
    u"user", u"host", u"domain", u"example", u"secret", u"word", u"com", u"ipv4"};

void Redactor::learn(std::u16string_view spelling) {
  std::u16string lower = lowerText(spelling);
  if (lower.size() < 2 || lower.size() > 63 || isOrdinaryWord(lower) ||
      names_.wordName(lower) != nullptr || names_.allowed(lower)) {
    return;
  }
  for (char16_t c : lower) {
    if (!isAlnum(c)) return;  // a name of one part: the pass below compares parts
  }
  for (std::u16string_view word : kStandInWords) {
    if (lower == word) return;
  }
  if (learnedSet_.insert(lower).second) {
    learnedLengths_ |= std::uint64_t{1} << lower.size();
    learnedFirsts_[lower[0] >> 6 & 1] |= std::uint64_t{1} << (lower[0] & 63);
    learned_.push_back(std::move(lower));
  }
}

std::optional<std::u16string> Redactor::learnedNamesReplaced(std::u16string_view text) {
  if (learned_.empty()) return std::nullopt;
  std::vector<Finding> found;
  const std::size_t n = text.size();
  std::u16string lower;  // reused: most parts are ruled out before it is filled
  for (std::size_t i = 0; i < n;) {
    if (!isAlnum(text[i])) {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < n && isAlnum(text[e])) ++e;
    const std::size_t length = e - i;
    const char16_t first = lowerAscii(text[i]);
    if (length < 64 && (learnedLengths_ >> length & 1) &&
        (learnedFirsts_[first >> 6 & 1] >> (first & 63) & 1)) {
      lower.assign(text.substr(i, length));
      for (char16_t& c : lower) c = lowerAscii(c);
      if (learnedSet_.contains(lower)) {
        found.push_back({i, e, Category::kUser, nullptr, spellingHash(text.substr(i, length))});
      }
    }
    i = e;
  }
  if (found.empty()) return std::nullopt;
  std::vector<const std::u16string*> standIns;
  for (const Finding& f : found) {
    const std::u16string_view spelling = text.substr(f.begin, f.end - f.begin);
    standIns.push_back(&standIns_.user(lowerText(spelling), spelling));
  }
  return replaced(text, found, standIns);
}

bool Redactor::redactLearnedNames(std::u16string& text) {
  std::optional<std::u16string> out = learnedNamesReplaced(text);
  if (!out) return false;
  text = std::move(*out);
  return true;
}

std::u16string Redactor::replaced(std::u16string_view text, const std::vector<Finding>& found,
                                  const std::vector<const std::u16string*>& standIns) {
  // The exact length first: stand-ins may be longer than their originals, and a text that
  // grew past what was reserved would be copied again into twice the room.
  std::size_t length = text.size();
  for (std::size_t i = 0; i < found.size(); ++i) {
    length = length - (found[i].end - found[i].begin) + standIns[i]->size();
  }
  std::u16string out;
  out.reserve(length);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    out.append(text.substr(copied, found[i].begin - copied));
    out.append(*standIns[i]);
    copied = found[i].end;
  }
  out.append(text.substr(copied));
  return out;
}

bool Redactor::redact(std::u16string& text) {
  const std::vector<Finding> found = scan(text);
  if (found.empty()) return false;
  text = replaced(text, found, standInsFor(text, found));
  return true;
}

}  // namespace redact
