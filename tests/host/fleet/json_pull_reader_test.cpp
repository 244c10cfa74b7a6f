// The streaming JSON reader: the tokens of valid JSON whatever the chunks' sizes, one error
// with its byte for each kind of invalid JSON, texts kept only up to the bound asked for.
#include "host/fleet/json_pull_reader.h"

#include <gtest/gtest.h>

#include "base/text/utf8.h"

namespace qz::fleet {
namespace {

// The bytes in chunks of `size` (the whole at once for 0).
ChunkSource chunksOf(std::string bytes, std::size_t size = 0) {
  // The lambda is not mutable, so what it captures by value is const; the position is therefore
  // kept behind a pointer, which also makes copies of the source go on from the same place.
  auto offset = std::make_shared<std::size_t>(0);
  return [bytes, size, offset](std::string& chunk) -> std::optional<std::string> {
    // With a size of 2, `[1]` comes as `[1`, `]` and then an empty chunk, which is the end of the
    // text. `substr` gives that empty chunk when it starts exactly at the end, and would throw
    // beyond it.
    const std::size_t take = size == 0 ? bytes.size() : size;
    chunk = bytes.substr(std::min(*offset, bytes.size()), take);
    *offset += chunk.size();
    return std::nullopt;
  };
}

// Every token as a short text: "{", "}", "[", "]", "k:name", "s:text", "n:1.5", "t", "f",
// "null", "end", or "error: ...".
std::vector<std::string> tokensOf(const std::string& json, std::size_t chunk = 0,
                                  std::size_t keep = kKeepWholeText) {
  // `keep` is handed to every `next` call, so one bound holds for keys and strings alike. The
  // token list always closes with "end" or an error unless the guard runs out, so callers can look
  // at its last entry.
  JsonPullReader reader(chunksOf(json, chunk));
  std::vector<std::string> tokens;
  // The guard turns a reader that never reaches its end into a failed test instead of one that
  // hangs; it also limits the texts given here to fewer than 1000 tokens.
  for (int guard = 0; guard < 1000; ++guard) {
    const JsonToken token = reader.next(keep);
    switch (token) {
      case JsonToken::kBeginObject:
        tokens.push_back("{");
        break;
      case JsonToken::kEndObject:
        tokens.push_back("}");
        break;
      case JsonToken::kBeginArray:
        tokens.push_back("[");
        break;
      case JsonToken::kEndArray:
        tokens.push_back("]");
        break;
      case JsonToken::kKey:
      case JsonToken::kString:
        // The encoding is lossy, so a lone surrogate cannot be told from its replacement here; the
        // test of surrogates compares `text()` itself for that reason.
        tokens.push_back((token == JsonToken::kKey ? "k:" : "s:") +
                         platform::encodeUtf8Lossy(reader.text()) +
                         (reader.textCut() ? "(cut)" : ""));
        break;
      case JsonToken::kNumber:
        // The number is the text as it was written, such as `-2.5e+3`, not a converted value.
        tokens.push_back("n:" + reader.number());
        break;
      case JsonToken::kTrue:
        tokens.push_back("t");
        break;
      case JsonToken::kFalse:
        tokens.push_back("f");
        break;
      case JsonToken::kNull:
        tokens.push_back("null");
        break;
      case JsonToken::kEnd:
        tokens.push_back("end");
        return tokens;
      case JsonToken::kError:
        tokens.push_back("error: " + reader.error());
        // Asking again after an error must give the error again, not go on with the text behind
        // the fault.
        EXPECT_EQ(reader.next(), JsonToken::kError) << "an error stays";
        return tokens;
    }
  }
  ADD_FAILURE() << "the reader never ended";
  return tokens;
}

using Tokens = std::vector<std::string>;

TEST(JsonPullReaderTest, ValidJsonGivesItsTokensWhateverTheChunks) {
  const struct {
    const char* json;
    Tokens tokens;
  } cases[] = {
      {R"({"a": [1, -2.5e+3, "x", true, false, null], "b": {}})",
       {"{", "k:a", "[", "n:1", "n:-2.5e+3", "s:x", "t", "f", "null", "]", "k:b", "{", "}", "}",
        "end"}},
      {" [ ] \n", {"[", "]", "end"}},
      {"\"top\"", {"s:top", "end"}},
      {"0", {"n:0", "end"}},
      {R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC"])",
       {"[", "s:\"\\/\b\f\n\r\t", "s:\xC3\xA9\xE2\x82\xAC", "]", "end"}},
      // UTF-8 as it stands, a pair as two escapes, all four lengths of UTF-8.
      {"[\"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", \"\\ud83d\\ude00\"]",
       {"[", "s:a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "s:\xF0\x9F\x98\x80", "]", "end"}},
      {R"({"x": [[[]]], "y": [{"z": 0}]})",
       {"{", "k:x", "[", "[", "[", "]", "]", "]", "k:y", "[", "{", "k:z", "n:0", "}", "]", "}",
        "end"}},
  };
  for (const auto& c : cases) {
    // Chunks of one byte split each literal, number, escape and UTF-8 sequence at every possible
    // place; 2, 3 and 7 put the borders elsewhere, and 0 gives the text with no border at all.
    for (const std::size_t chunk : {0, 1, 2, 3, 7}) {
      SCOPED_TRACE(std::string(c.json) + " in chunks of " + std::to_string(chunk));
      EXPECT_EQ(tokensOf(c.json, chunk), c.tokens);
    }
  }
}

TEST(JsonPullReaderTest, ALoneSurrogateEscapeIsKeptAsItsCodeUnit) {
  JsonPullReader reader(chunksOf(R"(["a\udc80", "\ud800"])", 1));
  EXPECT_EQ(reader.next(), JsonToken::kBeginArray);
  EXPECT_EQ(reader.next(), JsonToken::kString);
  EXPECT_EQ(reader.text(), (Text{u'a', char16_t{0xDC80}}));
  EXPECT_EQ(reader.next(), JsonToken::kString);
  EXPECT_EQ(reader.text(), Text{char16_t{0xD800}});
}

TEST(JsonPullReaderTest, InvalidJsonIsOneErrorNamingItsByte) {
  // Bytes are counted from 0 and name the byte at which the text stops being valid, not where the
  // value began: in `[tru]` that is the bracket at 4. For UTF-8, 0xC0 can begin no sequence and is
  // itself the fault at 2, whereas 0xED may begin one and only the 0xA0 after it, at 3, makes it a
  // surrogate. A text that merely ends is faulted at its length, as `["abc` at 5.
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {"", "at byte 0: no value"},
      {"   ", "at byte 3: no value"},
      {"{", "at byte 1: the text ends inside a value"},
      {R"({"a":1,})", "at byte 7: a member's name is not a string"},
      {"[1,]", "at byte 3: no JSON value here"},
      {"[1 2]", "at byte 3: expected ',' or ']' in an array"},
      {R"({"a" 1})", "at byte 5: no ':' after a member's name"},
      {R"({"a":1]})", "at byte 6: expected ',' or '}' in an object"},
      {"{} {}", "at byte 3: more text after the value"},
      {"[01]", "at byte 2: a malformed number"},
      {"[1.]", "at byte 3: a number without digits after its point"},
      {"[-]", "at byte 2: a number without digits"},
      {"[1e]", "at byte 3: a number without digits in its exponent"},
      {"[tru]", "at byte 4: no JSON value here"},
      {"[nul", "no JSON value here"},
      {"[\"a\nb\"]", "at byte 3: a control character inside a string"},
      {R"(["\x"])", "at byte 3: an unknown escape in a string"},
      {R"(["\u12G4"])", "at byte 6: a \\u escape without four hex digits"},
      {"[\"\xC0\xAF\"]", "at byte 2: a byte that is not UTF-8 inside a string"},
      {"[\"\xED\xA0\x80\"]", "at byte 3: a byte that is not UTF-8 inside a string"},
      {"[\"\xF4\x90\x80\x80\"]", "at byte 3: a byte that is not UTF-8 inside a string"},
      {"[\"\xE2\x82\"]", "at byte 4: a byte that is not UTF-8 inside a string"},
      {"[\"abc", "at byte 5: the text ends inside a string"},
      {"// no\n{}", "at byte 0: no JSON value here"},
      {"\xEF\xBB\xBF{}", "at byte 0: no JSON value here"},
  };
  for (const auto& c : cases) {
    // One-byte chunks show that the position is counted over the whole text and does not start
    // again with each chunk.
    for (const std::size_t chunk : {0, 1}) {
      SCOPED_TRACE(c.json + " in chunks of " + std::to_string(chunk));
      const Tokens tokens = tokensOf(c.json, chunk);
      ASSERT_FALSE(tokens.empty());
      EXPECT_TRUE(tokens.back().starts_with("error: ")) << tokens.back();
      // The expected text is searched for, not compared whole, so a case may leave out the byte,
      // as `[nul` does.
      EXPECT_NE(tokens.back().find(c.error), std::string::npos) << tokens.back();
    }
  }
}

TEST(JsonPullReaderTest, NestingBeyondTheBoundIsAnErrorNotADeepRecursion) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The second argument is the deepest nesting allowed. The brackets at bytes 0 to 255 open 256
  // levels, and the one at byte 256 is refused, long before the 100000 are read.
  JsonPullReader reader(chunksOf(deep), 256);
  JsonToken token;
  std::size_t opened = 0;
  while ((token = reader.next()) == JsonToken::kBeginArray) ++opened;
  EXPECT_EQ(opened, 256U);
  EXPECT_EQ(token, JsonToken::kError);
  EXPECT_EQ(reader.error(), "at byte 256: nested deeper than 256 levels");
}

TEST(JsonPullReaderTest, TextsAreKeptUpToTheBoundAndCheckedToTheirEnd) {
  // The bound counts UTF-16 code units, not bytes: three accented letters take 6 bytes in UTF-8
  // but 3 units, so they fit a bound of 3 uncut.
  EXPECT_EQ(tokensOf(R"(["abcdef", "ab", "\u00e9\u00e9\u00e9"])", 2, 3),
            (Tokens{"[", "s:abc(cut)", "s:ab", "s:\xC3\xA9\xC3\xA9\xC3\xA9", "]", "end"}));
  // A character of two code units is kept whole or not at all.
  EXPECT_EQ(tokensOf("[\"a\xF0\x9F\x98\x80\"]", 0, 2), (Tokens{"[", "s:a(cut)", "]", "end"}));
  // What is not kept is still checked.
  EXPECT_EQ(tokensOf("[\"abcdef\x01\"]", 0, 2).back(),
            "error: at byte 8: a control character inside a string");
}

TEST(JsonPullReaderTest, AStringsLengthInUtf8IsCountedWhetherKeptOrNot) {
  // The second case adds up all the longer lengths of UTF-8: 2 + 3 + 4 = 9. Escapes count as the
  // character they stand for, not as the six bytes they are written with, so the third is 2 + 3 +
  // 1 = 6.
  const struct {
    const char* json;
    std::uint64_t bytes;
  } cases[] = {
      {R"("abc")", 3},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", 9},
      {R"("\u00e9\u20ac\n")", 6},
      {R"("\ud83d\ude00")", 4},   // a pair of escapes is one character
      {R"("\udc80x\ud800")", 7},  // lone surrogates count as their replacement
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // With a bound of 0 no text is kept, yet the count must be the same; it is therefore made
    // while reading and not from the kept text.
    for (const std::size_t keep : {std::size_t{0}, kKeepWholeText}) {
      JsonPullReader reader(chunksOf(c.json, 1));
      ASSERT_EQ(reader.next(keep), JsonToken::kString);
      EXPECT_EQ(reader.textUtf8Bytes(), c.bytes);
    }
  }
}

TEST(JsonPullReaderTest, SkipValueReadsPastAContainerAndKeepsTheReaderInStep) {
  JsonPullReader reader(chunksOf(R"({"skip": {"a": [1, {"b": "c"}], "d": []}, "keep": "yes"})", 3));
  EXPECT_EQ(reader.next(), JsonToken::kBeginObject);
  EXPECT_EQ(reader.next(), JsonToken::kKey);
  EXPECT_EQ(reader.next(), JsonToken::kBeginObject);
  // Called right after the token that opened the container, it reads through the matching end,
  // past the nested object and arrays, so the depth is back at 1 and the next token is the outer
  // object's next key.
  EXPECT_TRUE(reader.skipValue());
  EXPECT_EQ(reader.depth(), 1U);
  EXPECT_EQ(reader.next(), JsonToken::kKey);
  EXPECT_EQ(reader.text(), u"keep");
  EXPECT_EQ(reader.next(), JsonToken::kString);
  // A string has been read completely once its token is given. Were anything skipped here, the
  // outer object's end would be lost.
  EXPECT_TRUE(reader.skipValue()) << "after a scalar, nothing to skip";
  EXPECT_EQ(reader.next(), JsonToken::kEndObject);
  EXPECT_EQ(reader.next(), JsonToken::kEnd);

  JsonPullReader broken(chunksOf(R"({"skip": [1, 2,, 3]})"));
  // These two calls pass the opening brace and the key, so that the array is the value to skip.
  broken.next();
  broken.next();
  EXPECT_EQ(broken.next(), JsonToken::kBeginArray);
  // What is skipped is still checked: the second comma, at byte 15, stands where a value must be,
  // and `skipValue` reports this by returning false.
  EXPECT_FALSE(broken.skipValue());
  EXPECT_EQ(broken.error(), "at byte 15: no JSON value here");
}

TEST(JsonPullReaderTest, AReadErrorIsTheErrorGiven) {
  int calls = 0;
  JsonPullReader reader([&calls](std::string& chunk) -> std::optional<std::string> {
    // The number is complete within the first chunk, since a comma follows it, so both tokens come
    // out before the second call fails.
    if (++calls == 1) {
      chunk = "[1, ";
      return std::nullopt;
    }
    return std::string("cannot read the file");
  });
  EXPECT_EQ(reader.next(), JsonToken::kBeginArray);
  EXPECT_EQ(reader.next(), JsonToken::kNumber);
  EXPECT_EQ(reader.next(), JsonToken::kError);
  // The source's message is passed on as it is, without the "at byte" that the reader puts before
  // its own errors.
  EXPECT_EQ(reader.error(), "cannot read the file");
}

}  // namespace
}  // namespace qz::fleet
