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

// Where an unquoted value that starts at `s`'s front ends: at a blank, a quote or one of the
// characters that end a value in a list of settings (& , ; and closing brackets).
std::size_t wordValueLength(std::u16string_view s);

// Where a value quoted by `quote` ends (before the closing quote; a backslash escapes the
// character after it), or at the end of the line when it is not closed.
std::size_t quotedValueLength(std::u16string_view s, char16_t quote);

// The length to the end of the line, or to a quote that closes a quoted header.
std::size_t lineValueLength(std::u16string_view s);

}  // namespace redact
