// The keys as a table: a key names a secret when its folded form ends with one of kSuffixes
// or equals one of kWholeKeys.
#include "host/redaction/secret_keys.h"

#include <array>
#include <string>

#include "host/redaction/ascii_class.h"

namespace redact {
namespace {

struct KeyRule {
  std::string_view folded;
  SecretKey kind;
};

constexpr std::array<KeyRule, 17> kSuffixes = {{
    {"password", SecretKey::kWord},
    {"passwd", SecretKey::kWord},
    {"passphrase", SecretKey::kWord},
    {"secret", SecretKey::kWord},
    {"token", SecretKey::kWord},
    {"apikey", SecretKey::kWord},
    {"accesskey", SecretKey::kWord},
    {"secretkey", SecretKey::kWord},
    {"privatekey", SecretKey::kWord},
    {"authkey", SecretKey::kWord},
    {"credential", SecretKey::kWord},
    {"credentials", SecretKey::kWord},
    {"sessionid", SecretKey::kWord},
    {"sessionkey", SecretKey::kWord},
    {"authorization", SecretKey::kHeader},
    {"cookie", SecretKey::kHeader},
    {"signature", SecretKey::kWord},
}};

// Short keys that end many ordinary words, so only the whole key counts.
constexpr std::array<std::string_view, 9> kWholeKeys = {
    "pass", "pw", "auth", "psk", "bindpw", "rootpw", "community", "jwt", "secretkeybase"};

// Endings that count only after a separator ("MYSQL_PWD", "STRIPE_KEY", "wpa-psk"), as alone
// they are common words or a working directory ("PWD", "monkey").
constexpr std::array<std::string_view, 5> kSeparatedSuffixes = {"pwd", "key", "jwt", "psk",
                                                                "community"};

// Keys that end so but name no secret.
constexpr std::array<std::string_view, 1> kNotSecret = {"publickey"};

// A URL query's parameters that carry a secret there and an ordinary value elsewhere: a
// shared access signature, an authorization code, a password-reset key.
constexpr std::array<std::string_view, 4> kQueryKeys = {"sig", "code", "key", "otp"};

constexpr std::array<std::string_view, 6> kSchemes = {"bearer", "basic",     "digest",
                                                      "token",  "negotiate", "hoba"};

// Keys are short; a longer word is cut to its end, which is all that suffixes look at.
constexpr std::size_t kMaxFolded = 64;

// The key's end in lower case without separators, written backwards into `out` from its end;
// the folded text is the returned view of it.
std::string_view folded(std::u16string_view key, char (&out)[kMaxFolded]) {
  std::size_t n = 0;
  for (std::size_t i = key.size(); i > 0 && n < kMaxFolded; --i) {
    const char16_t c = key[i - 1];
    if (c == u'_' || c == u'-' || c == u'.') continue;
    out[kMaxFolded - 1 - n++] = static_cast<char>(lowerAscii(c) & 0x7F);
  }
  return std::string_view(out + kMaxFolded - n, n);
}

bool endsValue(char16_t c, bool query) {
  if (c == u'"' || c == u'\'' || isSpace(c) || c < 0x20) return true;
  return query && (c == u'&' || c == u'#');
}

bool isSeparatorUnit(char16_t c) { return c == u'_' || c == u'-' || c == u'.'; }

// Whether the key ends with `suffix` after a separator, in any case.
bool endsSeparated(std::u16string_view key, std::string_view suffix) {
  if (key.size() <= suffix.size()) return false;
  const std::size_t at = key.size() - suffix.size();
  return isSeparatorUnit(key[at - 1]) && equalsIgnoringCase(key.substr(at), suffix);
}

char16_t opening(char16_t close) {
  return close == u')' ? u'(' : close == u']' ? u'[' : close == u'}' ? u'{' : u'<';
}

}  // namespace

SecretKey isSecretKey(std::u16string_view key) {
  // Every key of the tables ends with one of these letters: most words are out at once.
  std::size_t last = key.size();
  while (last > 0 && (key[last - 1] == u'_' || key[last - 1] == u'-' || key[last - 1] == u'.')) {
    --last;
  }
  if (last == 0) return SecretKey::kNone;
  switch (lowerAscii(key[last - 1])) {
    case u'd':
    case u'e':
    case u't':
    case u'n':
    case u'y':
    case u'l':
    case u's':
    case u'w':
    case u'h':
    case u'k':
      break;
    default:
      return SecretKey::kNone;
  }
  char buffer[kMaxFolded];
  const std::string_view f = folded(key, buffer);
  for (std::string_view whole : kWholeKeys) {
    if (f == whole) return SecretKey::kWord;
  }
  for (std::string_view no : kNotSecret) {
    if (f.ends_with(no)) return SecretKey::kNone;
  }
  for (const KeyRule& rule : kSuffixes) {
    if (f.ends_with(rule.folded)) return rule.kind;
  }
  for (std::string_view suffix : kSeparatedSuffixes) {
    if (endsSeparated(key.substr(0, last), suffix)) return SecretKey::kWord;
  }
  return SecretKey::kNone;
}

bool isQuerySecretKey(std::u16string_view key) {
  for (std::string_view k : kQueryKeys) {
    if (equalsIgnoringCase(key, k)) return true;
  }
  return false;
}

bool isAuthorizationScheme(std::u16string_view word) {
  for (std::string_view scheme : kSchemes) {
    if (equalsIgnoringCase(word, scheme)) return true;
  }
  return false;
}

std::size_t wordValueLength(std::u16string_view s, bool query) {
  std::size_t n = 0;
  while (n < s.size() && !endsValue(s[n], query)) ++n;
  // Punctuation that ends a list or a sentence around the value, not the value itself: a
  // last ',' or ';', and a closing bracket the value did not open.
  while (n > 0) {
    const char16_t c = s[n - 1];
    if (c == u',' || c == u';') {
      --n;
    } else if ((c == u')' || c == u']' || c == u'}' || c == u'>') &&
               s.substr(0, n - 1).find(opening(c)) == std::u16string_view::npos) {
      --n;
    } else {
      break;
    }
  }
  return n;
}

std::size_t quotedValueLength(std::u16string_view s, char16_t quote) {
  std::size_t n = 0;
  while (n < s.size() && s[n] != quote && s[n] != u'\n' && s[n] != u'\r') {
    n += s[n] == u'\\' && n + 1 < s.size() && s[n + 1] != u'\n' ? 2 : 1;
  }
  return n;
}

std::size_t lineValueLength(std::u16string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] != u'\n' && s[n] != u'\r' && s[n] != u'"' && s[n] != u'\'') ++n;
  return n;
}

}  // namespace redact
