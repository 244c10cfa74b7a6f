// Secrets known by their shape alone, wherever they stand: service tokens with a fixed
// prefix, access key IDs, JSON Web Tokens, crypt(3) password hashes and PEM private key
// blocks. Each recogniser reads a bounded stretch, or one the scan then steps over.
//
//   tokenAt(u"ghp_16C7e42F292c6912E7710c838347Ae178B4a rest") == {4, 40}  // prefix kept
//   cryptHashAt(u"$6$rounds=5000$salt$Qf0...") == its length
#pragma once

#include <cstddef>
#include <string_view>

namespace redact {

// A token at the front of a word: `keep` units of prefix that say what kind of token it is
// (they stay, so the report still says "a personal access token was here"), then the secret
// to `end`. `end` is 0 when the word is no token.
struct TokenMatch {
  std::size_t keep = 0;
  std::size_t end = 0;
};
TokenMatch tokenAt(std::u16string_view s);

// Whether a token of some shape could start with these two units: the scan's cheap test,
// made for nearly every word, so it is inline.
inline bool mayStartToken(char16_t first, char16_t second) {
  switch (first) {
    case u'g':
      return second == u'h' || second == u'l' || second == u'i';
    case u's':
    case u'r':
      return second == u'k';
    case u'x':
      return second == u'o';
    case u'd':
      return second == u'c';
    case u'n':
      return second == u'p';
    case u'A':
      return second == u'K' || second == u'S';
    case u'e':
      return second == u'y';
    default:
      return false;
  }
}

// The length of the crypt(3) hash at the front of `s` ("$6$salt$hash", "$y$j9T$salt$hash",
// "$2b$12$...", "$argon2id$v=19$..."), 0 when none.
std::size_t cryptHashAt(std::u16string_view s);

// Where a PEM block that begins at `text[begin]` ("-----BEGIN RSA PRIVATE KEY-----") ends:
// after its END line's closing dashes, or, when no END line follows, after the last line of
// its body (lines of base64 and "Name: value" headers). 0 when no private key block begins
// there. `noEndBefore` holds how far an earlier search found no END line, so that many BEGIN
// lines without an END cost one search in all.
std::size_t privateKeyBlockEnd(std::u16string_view text, std::size_t begin,
                               std::size_t& noEndBefore);

}  // namespace redact
