// The redactor on arbitrary text: it never crashes, it never makes a lone surrogate (every
// one in its output was one in its input), and a value it promises to hide, put anywhere in
// the text with a blank on each side (or on a line of its own), never survives.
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
  // Found by where it stands (a command's argument, a setting's value), so put in on a line
  // of its own: a text before it on its line may rightly read it otherwise ("password= mysql
  // -pX" is a password "mysql").
  bool ownLine = false;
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
    // Secrets known by their shape or their place: made up, of the right shape only.
    {u"ghp_Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9", u"Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9Fz9"},
    {u"glpat-Fq8Fq8Fq8Fq8Fq8Fq8Fq8Fq8", u"Fq8Fq8Fq8Fq8Fq8Fq8Fq8"},
    {u"sk_live_Fs7Fs7Fs7Fs7Fs7Fs7Fs7", u"Fs7Fs7Fs7Fs7Fs7Fs7"},
    {u"xoxb-1111-2222-Fx6Fx6Fx6Fx6", u"Fx6Fx6Fx6Fx6"},
    {u"dckr_pat_Fd5Fd5Fd5Fd5Fd5Fd5Fd5Fd5", u"Fd5Fd5Fd5Fd5Fd5Fd5"},
    {u"npm_Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4", u"Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4Fn4"},
    {u"AKIAFUZZFUZZFUZZ7777", u"FUZZFUZZFUZZ7777"},
    {u"eyJmdXp6ZnV6ejEyMzQ.eyJmdXp6In0.Fj3Fj3Fj3Fj3", u"eyJmdXp6ZnV6ejEyMzQ", u"Fj3Fj3Fj3Fj3"},
    {u"-----BEGIN RSA PRIVATE KEY-----\nMIIFuzzKeyBodyFuzzKeyBody\n-----END RSA PRIVATE KEY-----",
     u"MIIFuzzKeyBodyFuzzKeyBody"},
    {u"https://hooks.example.org/services/TFUZZ/BFUZZ/FuzzHookFuzzHook", u"FuzzHookFuzzHook",
     nullptr, true},
    {u"/cb?sig=Fsig2Fsig2Fsig2", u"Fsig2Fsig2Fsig2", nullptr, true},
    {u"mysql -u root -pFmy1Fmy1Fmy1", u"Fmy1Fmy1Fmy1", nullptr, true},
    {u"app --password Fpw2Fpw2Fpw2", u"Fpw2Fpw2Fpw2", nullptr, true},
    {u"htpasswd -b /etc/x user Fht3Fht3Fht3", u"Fht3Fht3Fht3", nullptr, true},
    {u"$6$Fsalt$FcryptFcryptFcryptFcrypt", u"FcryptFcryptFcryptFcrypt"},
    {u"MYSQL_PWD=Fmp4Fmp4Fmp4", u"Fmp4Fmp4Fmp4", nullptr, true},
    {u"<password>Fxml5Fxml5</password>", u"Fxml5Fxml5", nullptr, true},
    {u"SMTP_PASSWORD=Fsm6;Fsm6tail", u"Fsm6tail", nullptr, true},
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

  const std::u16string around = seed.ownLine ? u"\n" : u" ";
  text.insert(where % (text.size() + 1), around + seed.text + around);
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
