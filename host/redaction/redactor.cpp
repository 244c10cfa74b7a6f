// One left-to-right scan per text. The scan stops only where something can start: a letter
// or digit after a character that is neither (a word's start), or a ':' there (an IPv6
// address such as "::1"). At a start it tries the addresses, then reads the whole word
// (letters, digits, '.', '-', '_') and decides by what follows it: '@' an e-mail address,
// "://" a URL's credentials, '=' or ':' a setting whose key may name a secret; the word
// itself may be a known name. The scan then goes on after the word, so each word is read
// once.
#include "host/redaction/redactor.h"

#include <algorithm>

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
  for (std::string_view suffix : {"service", "socket", "target", "mount", "automount", "timer",
                                  "slice", "scope", "path", "device", "swap"}) {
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
  std::size_t urlCredentials(std::size_t afterScheme);
  bool setting(std::size_t i, std::size_t end, std::size_t& next);
  bool bearer(std::size_t i, std::size_t end, std::size_t& next);
  bool shapedSecret(std::size_t i, std::size_t& next);
  bool optionValue(std::size_t i, std::size_t end, std::size_t& next);
  bool xmlValue(std::size_t i, std::size_t end, std::size_t& next);
  bool hookPath(std::size_t i, std::size_t end, std::size_t& next);
  void command(std::size_t i, std::size_t end);
  std::size_t takePending(std::size_t i);
  bool domainName(std::size_t i, std::size_t end, bool dotted);
  void names(std::size_t i, std::size_t end);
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
      if (!isAnonymousIpv4(value)) found(Category::kIpv4, i, i + n);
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
  while (k < in_.size() && isLocalPartUnit(in_[k])) ++k;
  const std::size_t domain = at(k) == u'@' ? mailDomainLength(in_.substr(k + 1)) : 0;
  if (domain == 0) {
    noEmailBefore_ = k;  // every local part starting in this run would end at k too
    return false;
  }
  const std::size_t stop = k + 1 + domain;
  found(Category::kEmail, i, stop);
  next = stop;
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
  std::size_t v = end;
  while (isBlank(at(v))) ++v;
  std::size_t valueEnd;
  if (at(v) == u'"' || at(v) == u'\'') {
    ++v;
    valueEnd = v + quotedValueLength(in_.substr(v), in_[v - 1]);
  } else {
    if (at(v) == u'-') return false;  // the next option: this one takes no value
    valueEnd = v + wordValueLength(in_.substr(v));
  }
  if (valueEnd == v) return false;
  found(Category::kSecret, v, valueEnd);
  next = valueEnd;
  return true;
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
  found(name.kind == NameKind::kHost ? Category::kHost : Category::kUser, begin, end, &name.key);
}

// Known names as a whole word or as a part of one between separators: "alice",
// "/home/alice", "alice_backup.tar", "build-7.lan".
void Redactor::Scan::names(std::size_t i, std::size_t end) {
  std::size_t s = i;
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

Redactor::Redactor(const platform::MachineIdentity& identity) : names_(identity) {
  if (!names_.hostName().empty()) standIns_.reserveHost(names_.hostName());
  for (const std::u16string& domain : names_.domainsInOrder()) standIns_.reserveDomain(domain);
}

const std::u16string& Redactor::standInFor(const Finding& f, std::u16string_view spelling) {
  if (const std::u16string* known =
          standIns_.cached(f.category, HashedSpelling{spelling, f.hash})) {
    return *known;
  }
  switch (f.category) {
    case Category::kIpv4: {
      std::uint32_t value = 0;
      ipv4At(spelling, value);
      return standIns_.ipv4(value, spelling);
    }
    case Category::kIpv6: {
      Ipv6Bytes bytes{};
      ipv6At(spelling, bytes);
      return standIns_.ipv6(bytes, spelling);
    }
    case Category::kMac: {
      std::u16string digits;
      for (char16_t d : spelling) {
        if (isHexDigit(d)) digits.push_back(lowerAscii(d));
      }
      return standIns_.mac(digits, spelling);
    }
    case Category::kEmail:
      return standIns_.email(lowerText(spelling), spelling);
    case Category::kUser:
      return standIns_.user(f.key ? *f.key : lowerText(spelling), spelling);
    case Category::kHost:
      return standIns_.host(f.key ? *f.key : lowerText(spelling), spelling);
    case Category::kDomain:
      return standIns_.domain(f.key ? *f.key : lowerText(spelling), spelling);
    case Category::kSecret:
      return standIns_.secret(spelling);
  }
  return standIns_.secret(spelling);
}

std::vector<Redactor::Finding> Redactor::scan(std::u16string_view text) const {
  std::vector<Finding> found;
  Scan(text, names_, found).run();
  return found;
}

std::vector<const std::u16string*> Redactor::standInsFor(std::u16string_view text,
                                                         const std::vector<Finding>& found) {
  std::vector<const std::u16string*> standIns;
  standIns.reserve(found.size());
  for (const Finding& f : found) {
    standIns.push_back(&standInFor(f, text.substr(f.begin, f.end - f.begin)));
  }
  return standIns;
}

std::u16string Redactor::replaced(std::u16string_view text, const std::vector<Finding>& found,
                                  const std::vector<const std::u16string*>& standIns) {
  std::u16string out;
  out.reserve(text.size());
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
