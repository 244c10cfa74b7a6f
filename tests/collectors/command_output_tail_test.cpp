// The bounded tail of a command's output against the rule it must keep: the whole output
// decoded at once (strict UTF-8, else the code page) and cut to its last maxSize code units.
// Random outputs of every kind of character, ill-formed bytes anywhere (in what is dropped,
// in what is kept, across the boundary between them, at the very end), random limits, reads
// of random sizes and a small read room, so that old bytes are dropped many times per output.
#include "collectors/command_output_tail.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"

namespace logs {
namespace {

using platform::Text;

// The rule, on the whole output held at once.
Text referenceText(std::string_view output, std::uint64_t maxSize) {
  Text text;
  if (!platform::appendUtf8Strict(output, text)) {
    text.clear();
    platform::appendRomanCodePage(output, text);
  }
  if (maxSize != 0 && text.size() > maxSize) text.erase(0, text.size() - maxSize);
  return text;
}

// Pieces outputs are made of: ASCII (a tab and line ends among it), two-, three- and
// four-byte characters, and ill-formed sequences.
const std::vector<std::string> kWellFormed = {
    "a",
    "Z",
    "\t",
    "\n",
    "\r\n",
    " ",
    "a run of ASCII that fills a block and more",
    "\xC3\xA9",          // U+00E9
    "\xE4\xB8\xAD",      // U+4E2D
    "\xEF\xBF\xBD",      // U+FFFD
    "\xF0\x9F\x98\x80",  // U+1F600, two code units
    "\xF4\x8F\xBF\xBF",  // U+10FFFF
};
const std::vector<std::string> kIllFormed = {
    "\xFF",          // never a UTF-8 byte
    "\x80",          // a stray continuation byte
    "\xC3",          // a lead byte without its continuation
    "\xE4\xB8",      // three-byte character cut short
    "\xF0\x9F\x98",  // four-byte character cut short
    "\xC0\xAF",      // overlong
    "\xED\xA0\x80",  // an encoded surrogate
};

std::string randomOutput(std::mt19937& random, std::size_t pieces, int illFormedPerMille) {
  std::string output;
  std::uniform_int_distribution<int> perMille(0, 999);
  for (std::size_t i = 0; i < pieces; ++i) {
    const auto& from = perMille(random) < illFormedPerMille ? kIllFormed : kWellFormed;
    output += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  }
  return output;
}

// The output fed to the tail in reads of random sizes, and the text it keeps.
Text streamedText(std::string_view output, std::uint64_t maxSize, std::size_t readRoom,
                  std::mt19937& random, std::size_t& mostHeld) {
  CommandOutputTail tail(maxSize, readRoom);
  while (!output.empty()) {
    const std::span<char> room = tail.room();
    EXPECT_FALSE(room.empty());
    if (room.empty()) return u"(no room)";
    const std::size_t most = std::min(room.size(), output.size());
    const std::size_t count = std::uniform_int_distribution<std::size_t>(1, most)(random);
    output.copy(room.data(), count);
    tail.commit(count);
    output.remove_prefix(count);
    mostHeld = std::max(mostHeld, tail.heldBytes());
  }
  return decodedText(tail.kept());
}

TEST(CommandOutputTailTest, KeepsExactlyWhatTheWholeOutputWouldGive) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 4000; ++round) {
    const std::uint64_t maxSize = std::uniform_int_distribution<std::uint64_t>(0, 40)(random);
    const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, 400)(random);
    // Mostly valid outputs, whose validity has to be carried over every drop.
    const int illFormed = round % 3 == 0 ? 0 : round % 3 == 1 ? 2 : 30;
    const std::string output = randomOutput(random, pieces, illFormed);
    const std::size_t readRoom = std::uniform_int_distribution<std::size_t>(1, 64)(random);
    SCOPED_TRACE(testing::Message() << "round " << round << ", maxSize " << maxSize << ", readRoom "
                                    << readRoom << ", " << output.size() << " bytes");
    std::size_t mostHeld = 0;
    ASSERT_EQ(streamedText(output, maxSize, readRoom, random, mostHeld),
              referenceText(output, maxSize));
    if (maxSize != 0) {
      // The tail for maxSize code units, and one read's room beside it.
      const std::size_t keep = 3 * maxSize + 6;
      EXPECT_LE(mostHeld, keep + std::max(keep, readRoom));
    }
  }
}

TEST(CommandOutputTailTest, CutsAtTheBoundaryOfDroppedBytesKeepTheirValidity) {
  // An output of one character repeated, each sized to fall across every drop boundary.
  struct Case {
    const char* name;
    std::string unit;
    std::string last;  // what ends the output
  };
  const Case cases[] = {
      {"two-byte characters", "\xC3\xA9", ""},
      {"three-byte characters", "\xE4\xB8\xAD", ""},
      {"four-byte characters", "\xF0\x9F\x98\x80", ""},
      {"three-byte characters, then a cut one", "\xE4\xB8\xAD", "\xE4\xB8"},
      {"four-byte characters, then a stray byte", "\xF0\x9F\x98\x80", "\x80"},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (std::uint64_t maxSize : {1, 2, 3, 7, 100}) {
      for (std::size_t readRoom : {1, 2, 3, 5, 13}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", maxSize " << maxSize << ", readRoom " << readRoom);
        std::string output;
        for (int i = 0; i < 500; ++i) output += c.unit;
        output += c.last;
        std::size_t mostHeld = 0;
        ASSERT_EQ(streamedText(output, maxSize, readRoom, random, mostHeld),
                  referenceText(output, maxSize));
      }
    }
  }
}

}  // namespace
}  // namespace logs
