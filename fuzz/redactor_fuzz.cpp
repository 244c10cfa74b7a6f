// The redactor on arbitrary text: it never crashes, it never makes a lone surrogate (every
// one in its output was one in its input), and a value it promises to hide, put anywhere in
// the text with a blank on each side, never survives.
//
// Input, read from the front (missing bytes read as 0):
//   byte   which seeded value to put in (modulo the number of them)
//   2 bytes where, as a code unit offset (modulo the text's length + 1)
//   rest   the text: code units of two bytes each, little-endian (an odd last byte is
//          dropped), at most kMaxUnits of them
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host/redaction/redactor.h"

namespace {

constexpr std::size_t kMaxUnits = 4096;

struct Seed {
  const char16_t* text;       // what is put in, between blanks
  const char16_t* forbidden;  // what must not be in the output afterwards
  // For a secret, its end too, so that a value cut short is caught: texts no fuzz input
  // comes near unless the seed puts them there.
  const char16_t* forbiddenEnd = nullptr;
};

const Seed kSeeds[] = {
    {u"10.77.3.9", u" 10.77.3.9 "},
    {u"fd12:3456:789a::42", u" fd12:3456:789a::42 "},
    {u"[fd12:3456:789a::42]:8443", u"[fd12:3456:789a::42]"},
    {u"52:54:00:9a:bc:de", u" 52:54:00:9a:bc:de "},
    {u"seed.person@mail.example.org", u" seed.person@mail.example.org "},
    {u"postgres://app:Qq9UrlPass@db.example.org/prod", u"postgres://app:Qq9UrlPass@", u"UrlPass@"},
    {u"password=Zq7SeedSecret", u"password=Zq7SeedSecret", u"SeedSecret "},
    {u"Authorization: Bearer Zz8BearerTok", u"Bearer Zz8BearerTok", u"BearerTok "},
    {u"alicefuzz", u" alicefuzz "},
    {u"/home/alicefuzz/.profile", u"/alicefuzz/"},
    {u"fuzzhost", u" fuzzhost "},
    {u"build.fuzz.example.net", u" build.fuzz.example.net "},
    {u"/var/log/journal/0123456789ABCDEF0123456789abcdef", u"0123456789ABCDEF0123456789abcdef"},
};

platform::MachineIdentity fuzzMachine() {
  return {"fuzzhost",
          {"fuzz.example.net"},
          {{"alicefuzz", "/home/alicefuzz"}},
          "0123456789abcdef0123456789abcdef"};
}

std::size_t loneSurrogates(const std::u16string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      ++count;
    }
  }
  return count;
}

void checkRedacted(std::u16string text) {
  const std::size_t before = loneSurrogates(text);
  redact::Redactor redactor(fuzzMachine());
  redactor.redact(text);
  QZ_FUZZ_CHECK(loneSurrogates(text) <= before, "the redactor made a lone surrogate");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qzfuzz::InputReader input(data, size);
  const Seed& seed = kSeeds[input.byte() % std::size(kSeeds)];
  const std::size_t where = input.u16();
  const std::string_view rest = input.take(2 * kMaxUnits);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(rest[i]) |
                                         static_cast<std::uint8_t>(rest[i + 1]) << 8));
  }

  checkRedacted(text);

  text.insert(where % (text.size() + 1), std::u16string(u" ") + seed.text + u" ");
  const std::size_t before = loneSurrogates(text);
  redact::Redactor redactor(fuzzMachine());
  redactor.redact(text);
  QZ_FUZZ_CHECK(loneSurrogates(text) <= before, "the redactor made a lone surrogate");
  QZ_FUZZ_CHECK(text.find(seed.forbidden) == std::u16string::npos, "a seeded value survived");
  QZ_FUZZ_CHECK(
      seed.forbiddenEnd == nullptr || text.find(seed.forbiddenEnd) == std::u16string::npos,
      "the end of a seeded secret survived");
  return 0;
}
