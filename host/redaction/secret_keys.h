// Which keys name a secret, and where the secret after such a key ends.
//
// A key is compared in ASCII lower case with '_', '-' and '.' left out, so "DB_PASSWORD",
// "X-Auth-Token" and "spring.datasource.password" all name secrets:
//   isSecretKey(u"X-Api-Key") == SecretKey::kWord
//   isSecretKey(u"Authorization") == SecretKey::kHeader
#pragma once

#include <cstddef>
#include <string_view>

namespace redact {

enum class SecretKey {
  kNone,
  kWord,    // the value is one word, or a quoted text
  kHeader,  // the value runs to the end of the line, as a protocol header's does
};

SecretKey isSecretKey(std::u16string_view key);

// The words that open an authorization header's value and name its scheme; they stay.
bool isAuthorizationScheme(std::u16string_view word);

// Whether a URL query's parameter carries a secret there ("?sig=", "&code=", "&key=").
bool isQuerySecretKey(std::u16string_view key);

// Where an unquoted value that starts at `s`'s front ends: at white space or a quote (in a URL
// query, `query`, also at '&' or '#'), without a last ',' or ';' or a closing bracket that
// the value did not open, so "abc;def" is taken whole.
std::size_t wordValueLength(std::u16string_view s, bool query = false);

// Where a value quoted by `quote` ends (before the closing quote; a backslash escapes the
// character after it), or at the end of the line when it is not closed.
std::size_t quotedValueLength(std::u16string_view s, char16_t quote);

// The length to the end of the line, or to a quote that closes a quoted header.
std::size_t lineValueLength(std::u16string_view s);

}  // namespace redact
