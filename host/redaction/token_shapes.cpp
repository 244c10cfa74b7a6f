// The shapes as tables: each prefixed token is its prefix, the units its body may hold and the
// least length of that body, so that a word that only starts like a token ("npm_config_x")
// is none.
#include "host/redaction/token_shapes.h"

#include <array>

#include "host/redaction/ascii_class.h"

namespace redact {
namespace {

enum Body : unsigned char {
  kAlnum = 1,       // letters and digits
  kUnderscore = 2,  // and '_'
  kDash = 4,        // and '-'
};

struct Prefixed {
  std::u16string_view prefix;
  unsigned char body;
  std::size_t minBody;
};

// Service tokens that announce themselves: code hosting, payment, chat, container and package
// registries. Case matters: these prefixes are written so.
constexpr std::array<Prefixed, 17> kPrefixed = {{
    {u"ghp_", kAlnum, 30},
    {u"gho_", kAlnum, 30},
    {u"ghu_", kAlnum, 30},
    {u"ghs_", kAlnum, 30},
    {u"ghr_", kAlnum, 30},
    {u"github_pat_", kAlnum | kUnderscore, 30},
    {u"glpat-", kAlnum | kUnderscore | kDash, 20},
    {u"sk_live_", kAlnum, 16},
    {u"rk_live_", kAlnum, 16},
    {u"sk_test_", kAlnum, 16},
    {u"rk_test_", kAlnum, 16},
    {u"xoxa-", kAlnum | kDash, 10},
    {u"xoxb-", kAlnum | kDash, 10},
    {u"xoxp-", kAlnum | kDash, 10},
    {u"xoxr-", kAlnum | kDash, 10},
    {u"dckr_pat_", kAlnum | kUnderscore | kDash, 20},
    {u"npm_", kAlnum, 30},
}};

// Access key IDs: the prefix and sixteen upper-case letters or digits, exactly.
constexpr std::array<std::u16string_view, 2> kKeyIdPrefixes = {u"AKIA", u"ASIA"};
constexpr std::size_t kKeyIdBody = 16;

bool inBody(char16_t c, unsigned char body) {
  if (isAlnum(c)) return true;
  return (c == u'_' && (body & kUnderscore)) || (c == u'-' && (body & kDash));
}

bool isBase64Url(char16_t c) { return isAlnum(c) || c == u'_' || c == u'-'; }
bool isUpperOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || isDigit(c); }

// A JSON Web Token: "eyJ" (the encoding of '{"') opens its header; two or four dots join
// three or five base64url parts (a signed or an encrypted token); the last may be empty.
std::size_t jwtAt(std::u16string_view s) {
  if (!s.starts_with(u"eyJ")) return 0;
  std::size_t at = 0;
  std::size_t parts = 0;
  std::size_t end = 0;
  std::size_t firstLength = 0;
  while (parts < 5) {
    const std::size_t start = at;
    while (isBase64Url(unitAt(s, at))) ++at;
    if (parts == 0) firstLength = at - start;
    if (at == start && parts < 2) return 0;
    ++parts;
    if (parts == 3 || parts == 5) end = at;
    if (unitAt(s, at) != u'.' || parts == 5) break;
    ++at;
  }
  if (end == 0 || firstLength < 8) return 0;
  return isAlnum(unitAt(s, end)) ? 0 : end;
}

bool isCryptUnit(char16_t c) {
  return isAlnum(c) || c == u'.' || c == u'/' || c == u'=' || c == u',' || c == u'+' || c == u'-';
}

constexpr std::array<std::u16string_view, 15> kCryptIds = {
    u"1", u"2a", u"2b",   u"2x",  u"2y",      u"5",       u"6",       u"7",
    u"y", u"gy", u"sha1", u"md5", u"argon2i", u"argon2d", u"argon2id"};

bool isLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

std::size_t lineEnd(std::u16string_view s, std::size_t at) {
  while (at < s.size() && !isLineEnd(s[at])) ++at;
  return at;
}

// A line of a PEM body: base64 (with blanks around), or one of its headers
// ("Proc-Type: 4,ENCRYPTED"); not an empty line, which ends the block when no END line came.
bool isBodyLine(std::u16string_view line) {
  std::size_t a = 0, b = line.size();
  while (a < b && isSpace(line[a])) ++a;
  while (b > a && isSpace(line[b - 1])) --b;
  if (a == b) return false;
  line = line.substr(a, b - a);
  if (line.starts_with(u"Proc-Type:") || line.starts_with(u"DEK-Info:") ||
      line.starts_with(u"Comment:")) {
    return true;
  }
  for (char16_t c : line) {
    if (!isAlnum(c) && c != u'+' && c != u'/' && c != u'=') return false;
  }
  return true;
}

// Key blocks are a few KiB (an 8192-bit RSA key is under 7); a search for the END line
// stops after this many code units.
constexpr std::size_t kMaxBlock = std::size_t{64} << 10;

}  // namespace

TokenMatch tokenAt(std::u16string_view s) {
  if (s.size() < 4) return {};
  if (const std::size_t n = jwtAt(s)) return {0, n};
  for (std::u16string_view prefix : kKeyIdPrefixes) {
    if (!s.starts_with(prefix)) continue;
    std::size_t n = prefix.size();
    while (n < s.size() && isUpperOrDigit(s[n])) ++n;
    if (n == prefix.size() + kKeyIdBody && !isAlnum(unitAt(s, n))) return {prefix.size(), n};
    return {};
  }
  for (const Prefixed& p : kPrefixed) {
    if (!s.starts_with(p.prefix)) continue;
    std::size_t n = p.prefix.size();
    while (n < s.size() && inBody(s[n], p.body)) ++n;
    if (n - p.prefix.size() >= p.minBody && !isAlnum(unitAt(s, n))) return {p.prefix.size(), n};
  }
  return {};
}

std::size_t cryptHashAt(std::u16string_view s) {
  if (unitAt(s, 0) != u'$') return 0;
  std::size_t at = 1;
  while (at < s.size() && at < 12 && isAlnum(s[at])) ++at;
  const std::u16string_view id = s.substr(1, at - 1);
  bool known = false;
  for (std::u16string_view k : kCryptIds) known = known || id == k;
  if (!known || unitAt(s, at) != u'$') return 0;
  // After the ID: two or more parts joined by '$' (parameters, salt, hash), the last the
  // hash itself, which is long.
  std::size_t parts = 0;
  std::size_t lastLength = 0;
  while (unitAt(s, at) == u'$' && parts < 8) {
    const std::size_t start = ++at;
    while (at < s.size() && isCryptUnit(s[at])) ++at;
    lastLength = at - start;
    ++parts;
  }
  if (parts < 2 || lastLength < 16) return 0;
  return at;
}

std::size_t privateKeyBlockEnd(std::u16string_view text, std::size_t begin,
                               std::size_t& noEndBefore) {
  constexpr std::u16string_view kBegin = u"-----BEGIN ";
  constexpr std::u16string_view kDashes = u"-----";
  if (text.substr(begin, kBegin.size()) != kBegin) return 0;
  const std::size_t labelStart = begin + kBegin.size();
  const std::size_t firstLineEnd = lineEnd(text, labelStart);
  const std::size_t labelEnd = text.substr(0, firstLineEnd).find(kDashes, labelStart);
  if (labelEnd == std::u16string_view::npos || labelEnd - labelStart > 64) return 0;
  if (text.substr(labelStart, labelEnd - labelStart).find(u"PRIVATE KEY") ==
      std::u16string_view::npos) {
    return 0;
  }
  const std::size_t afterBegin = labelEnd + kDashes.size();
  // The END line, searched for within a key's length, but not again where an earlier search
  // found none.
  constexpr std::u16string_view kEnd = u"-----END ";
  const std::size_t from = std::max(afterBegin, noEndBefore);
  const std::size_t to = std::min(text.size(), afterBegin + kMaxBlock);
  if (from < to) {
    const std::size_t end = text.substr(0, to).find(kEnd, from);
    if (end != std::u16string_view::npos) {
      const std::size_t close = text.substr(0, lineEnd(text, end)).find(kDashes, end + kEnd.size());
      return close == std::u16string_view::npos ? lineEnd(text, end) : close + kDashes.size();
    }
    noEndBefore = to > kEnd.size() ? to - kEnd.size() : 0;
  }
  // No END line: the body's lines, as far as they go.
  std::size_t end = afterBegin;
  std::size_t at = firstLineEnd;
  while (at < text.size()) {
    std::size_t next = at;
    if (text[next] == u'\r') ++next;
    if (next < text.size() && text[next] == u'\n') ++next;
    if (next == at) break;
    const std::size_t stop = lineEnd(text, next);
    if (!isBodyLine(text.substr(next, stop - next))) break;
    end = stop;
    at = stop;
  }
  return end;
}

}  // namespace redact
