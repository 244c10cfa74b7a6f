// The command output collector on real child processes: scripts at the catalogue's command
// paths under the test system's root print chosen bytes and end as told.
#include "collectors/command_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "platform/qzsupport/volume_size_string.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

constexpr const char* kCommand = "/usr/sbin/nvram";
const Text kName = u"nvram_output_description";

class CommandOutputTest : public ::testing::Test {
 protected:
  // The command prints `body`'s output; `body` is shell.
  void command(const std::string& body) {
    system_.root().writeScript(kCommand, "#!/bin/sh\n" + body + "\n");
  }
  std::optional<LogItem> collect(std::uint64_t maxSize,
                                 const std::vector<Text>& arguments = {u"-xp"}) {
    return commandOutputItem(system_.system(), u"/usr/sbin/nvram", arguments, kName, maxSize);
  }
  static Text contentsOf(const LogItem& item) { return *item.find(u"contents")->text(); }

  qztest::TestSystem system_;
};

TEST_F(CommandOutputTest, BuildsTheCommandItemWithTabsWidenedAndLineEndsKept) {
  command("printf 'first\\tline\\r\\nsecond\\rthird\\n'");
  system_.clock().set(qz::Date{1800000000.25});
  const std::optional<LogItem> item = collect(65536);
  ASSERT_TRUE(item.has_value());

  LogItem expected;
  expected.set(u"_name", kName);
  expected.set(u"source", u"/usr/sbin/nvram -xp");
  expected.set(u"description", kName);
  expected.set(u"size", u"28 bytes");
  expected.set(u"byteSize", qz::Number(std::int64_t{28}));
  expected.set(u"lastModified", qz::Date{1800000000.25});
  expected.set(u"contents", u"first    line\r\nsecond\rthird\n");
  EXPECT_EQ(item->keys(), expected.keys());
  EXPECT_EQ(*item, expected);
}

TEST_F(CommandOutputTest, ACommandThatPrintsNothingGivesAnEmptyItem) {
  command("exit 0");
  const std::optional<LogItem> item = collect(65536);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(contentsOf(*item), u"");
  EXPECT_EQ(*item->find(u"byteSize"), qz::PropertyValue(qz::Number(std::int64_t{0})));
  EXPECT_EQ(*item->find(u"size"), qz::PropertyValue(u"0 bytes"));
}

TEST_F(CommandOutputTest, GivesNothingUnlessTheCommandRanAndExitedWithStatusZero) {
  struct Case {
    const char* name;
    std::string script;  // empty: no file at the command's path
    bool executable;
  };
  const Case cases[] = {
      {"output, then status 1", "#!/bin/sh\nprintf 'lots of output\\n'\nexit 1\n", true},
      {"output, then status 255", "#!/bin/sh\nprintf 'x'\nexit 255\n", true},
      {"killed by a signal", "#!/bin/sh\nprintf 'x'\nkill -KILL $$\n", true},
      {"not executable", "#!/bin/sh\nprintf 'x'\n", false},
      {"no such executable", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(system_.root().pathOf(kCommand));
    if (c.executable) {
      system_.root().writeScript(kCommand, c.script);
    } else if (!c.script.empty()) {
      system_.root().writeFile(kCommand, c.script);
    }
    EXPECT_FALSE(collect(0).has_value());
  }
}

TEST_F(CommandOutputTest, TheLimitKeepsTheLastCodeUnitsThenTabsWiden) {
  struct Case {
    const char* name;
    std::string printfBytes;  // a printf format with octal escapes
    std::uint64_t maxSize;
    Text contents;
  };
  // U+00E9 is two bytes and one code unit; U+1F600 is four bytes and two code units.
  const Case cases[] = {
      {"exactly maxSize code units stays whole", "\\303\\251\\360\\237\\230\\200ab", 5,
       u"\u00E9\U0001F600ab"},
      {"one code unit more drops the first", "x\\303\\251\\360\\237\\230\\200ab", 5,
       u"\u00E9\U0001F600ab"},
      {"a limit of 0 keeps everything", "0123456789\\303\\251", 0, u"0123456789\u00E9"},
      {"the largest limit keeps everything", "0123456789",
       std::numeric_limits<std::uint64_t>::max(), u"0123456789"},
      {"k tabs kept make maxSize + 3k", "drop\\tme|a\\tb\\tc", 5, u"a    b    c"},
      {"a tab at the cut counts once", "xy\\tz", 2, u"    z"},
      {"tabs at both ends and in a row each widen", "\\tab\\t\\t", 0, u"    ab        "},
      {"an output of tabs only", "\\t\\t\\t", 0, Text(12, u' ')},
      {"tabs widen in output that is not UTF-8", "\\245\\tx\\t", 0,
       Text{platform::romanCodePageCharacter(0xA5)} + u"    x    "},
      // The pair of U+1F600 is D83D DE00; the cut between them keeps DE00 alone.
      {"a cut inside a four-byte character keeps its second code unit",
       "\\303\\251\\360\\237\\230\\200ab", 3, Text{char16_t{0xDE00}, u'a', u'b'}},
      // U+4E2D is three bytes and one code unit: 9 bytes above a limit of 4, 3 units below it.
      {"more bytes than the limit but fewer code units stays whole",
       "\\344\\270\\255\\344\\270\\255\\344\\270\\255", 4, u"\u4E2D\u4E2D\u4E2D"},
      {"the cut comes after the whole text is decoded, so a long output that is not UTF-8 "
       "keeps its last bytes in the code page",
       "\\303\\251\\377xyz\\303\\251", 4, u"yz\u221A\u00A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command("printf '" + c.printfBytes + "'");
    const std::optional<LogItem> item = collect(c.maxSize);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(contentsOf(*item), c.contents);
    const auto length = static_cast<std::int64_t>(c.contents.size());
    EXPECT_EQ(*item->find(u"byteSize"), qz::PropertyValue(qz::Number(length)));
    EXPECT_EQ(*item->find(u"size"), qz::PropertyValue(*qz::volumeSizeString(qz::Number(length))));
  }
}

TEST_F(CommandOutputTest, OneInvalidByteSendsTheWholeOutputThroughTheCodePage) {
  struct Case {
    const char* name;
    std::string printfBytes;
    Text contents;
  };
  // In the code page 0xC3 is U+221A, 0xA9 is U+00A9, 0xFF is U+02C7 and 0x80 is U+00C4; the
  // valid UTF-8 of U+00E9 (C3 A9) thus comes out as two characters once any byte is invalid.
  const Case cases[] = {
      {"valid UTF-8 decodes as such", "caf\\303\\251\\r\\n", u"caf\u00E9\r\n"},
      {"invalid byte at the end", "caf\\303\\251 \\377", u"caf\u221A\u00A9 \u02C7"},
      {"invalid byte at the start", "\\377caf\\303\\251", u"\u02C7caf\u221A\u00A9"},
      {"stray continuation byte in the middle", "caf\\303\\251\\n\\200\\n",
       u"caf\u221A\u00A9\n\u00C4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command("printf '" + c.printfBytes + "'");
    const std::optional<LogItem> item = collect(0);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(contentsOf(*item), c.contents);
  }
}

TEST_F(CommandOutputTest, OutputFarLargerThanAPipeHoldsArrivesWholeBeforeTheLimit) {
  constexpr std::size_t kFiller = 20 * 1024 * 1024;
  command("head -c " + std::to_string(kFiller) + " /dev/zero | tr '\\000' a; printf 'END'");
  const std::optional<LogItem> whole = collect(0);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole->find(u"byteSize"),
            qz::PropertyValue(qz::Number(static_cast<std::int64_t>(kFiller + 3))));
  EXPECT_TRUE(contentsOf(*whole).ends_with(u"aaaEND"));

  const std::optional<LogItem> tail = collect(65536);
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(contentsOf(*tail), Text(65533, u'a') + u"END");
}

TEST_F(CommandOutputTest, AWholeOutputOfManyPiecesDecodesAsOneWithItsTabsWidened) {
  // Without a limit, 9 MiB of lines of two-, three- and four-byte characters and tabs: the
  // collector decodes such an output 4 MiB at a time and gives back each piece's bytes, so a
  // piece boundary falls inside a character here (the lead-in moves it there).
  constexpr std::size_t kPiece = 4 * 1024 * 1024;
  std::string lines;
  Text linesText;
  for (int n = 0; lines.size() < 9 * 1024 * 1024; ++n) {
    lines += "\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 " + std::to_string(n) + "\n";
    linesText +=
        u"    \u00E9\u20AC\U0001F600 " + platform::textFromAscii(std::to_string(n)) + u"\n";
  }
  std::size_t leadIn = 0;
  while ((static_cast<unsigned char>(lines[kPiece - leadIn]) & 0xC0) != 0x80) ++leadIn;
  const std::string bytes = std::string(leadIn, 'x') + lines;
  const Text text = Text(leadIn, u'x') + linesText;
  // The same bytes with one invalid byte at the end: all of it through the code page.
  Text codePage;
  platform::appendRomanCodePage(bytes + "\xFF", codePage);
  Text codePageWidened;
  for (const char16_t unit : codePage) {
    if (unit == u'\t') {
      codePageWidened += u"    ";
    } else {
      codePageWidened += unit;
    }
  }
  const struct {
    const char* name;
    std::string bytes;
    Text contents;
  } cases[] = {
      {"valid UTF-8", bytes, text},
      {"an invalid byte at the end", bytes + "\xFF", codePageWidened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system_.root().writeFile("output", c.bytes);
    command("cat '" + system_.root().pathOf("output") + "'");
    const std::optional<LogItem> item = collect(0);
    ASSERT_TRUE(item.has_value());
    const Text& contents = contentsOf(*item);
    ASSERT_EQ(contents.size(), c.contents.size());
    EXPECT_TRUE(contents == c.contents);
  }
}

TEST_F(CommandOutputTest, SourceIsTheCommandLineAndEachArgumentArrivesAlone) {
  command("printf '%s' \"$#\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done");
  struct Case {
    const char* name;
    std::vector<Text> arguments;
    Text source;
    Text contents;
  };
  const Case cases[] = {
      {"no arguments leave the trailing space", {}, u"/usr/sbin/nvram ", u"0"},
      {"two arguments", {u"-g", u"log"}, u"/usr/sbin/nvram -g log", u"2[-g][log]"},
      {"an argument with a space",
       {u"two words", u"x"},
       u"/usr/sbin/nvram two words x",
       u"2[two words][x]"},
      {"non-ASCII arguments reach the command as UTF-8",
       {u"caf\u00E9", u"\U0001F600"},
       u"/usr/sbin/nvram caf\u00E9 \U0001F600",
       u"2[caf\u00E9][\U0001F600]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<LogItem> item = collect(0, c.arguments);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item->find(u"source"), qz::PropertyValue(c.source));
    EXPECT_EQ(contentsOf(*item), c.contents);
  }
}

TEST_F(CommandOutputTest, AnArgumentThatUtf8CannotCarryStartsNothing) {
  const std::string marker = system_.root().pathOf("ran");
  command("touch '" + marker + "'");
  const Text loneSurrogate(1, char16_t{0xD800});
  EXPECT_FALSE(collect(0, {u"ok", loneSurrogate}).has_value());
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Notes whether the command had ended when the collector asked for the time.
class ClockAfterMarker : public platform::Clock {
 public:
  explicit ClockAfterMarker(std::string marker) : marker_(std::move(marker)) {}
  qz::Date now() const override {
    ++calls;
    sawMarker = std::filesystem::exists(marker_);
    return qz::Date{1700000000};
  }
  mutable int calls = 0;
  mutable bool sawMarker = false;

 private:
  std::string marker_;
};

TEST_F(CommandOutputTest, LastModifiedIsTakenOnceTheCommandHasEnded) {
  const std::string marker = system_.root().pathOf("ended");
  command("printf 'x'; sleep 0.1; touch '" + marker + "'");
  ClockAfterMarker clock(marker);
  const platform::System system(system_.files(), system_.processes(), clock, system_.log());
  const std::optional<LogItem> item =
      commandOutputItem(system, u"/usr/sbin/nvram", {u"-xp"}, kName, 0);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(*item->find(u"lastModified"), qz::PropertyValue(qz::Date{1700000000}));
  EXPECT_EQ(clock.calls, 1);
  EXPECT_TRUE(clock.sawMarker);
}

}  // namespace
}  // namespace logs
