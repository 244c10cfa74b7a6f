// The fleet's streaming JSON reader on arbitrary bytes, in chunks of any size: it must agree
// with the strict test reader on what is one valid JSON value, never read past its input, and
// give every token of a valid one the same way whatever the chunks. A valid value that is a
// report must read back as a saved report that, written again by the JSON writer and read
// once more, gives the same bytes; and the fleet's digest of any input must end.
//
// Input: the first byte, modulo 16 and plus 1, is the chunk size of the first read; the rest
// is the JSON text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/fleet/json_pull_reader.h"
#include "host/fleet/report_digest.h"
#include "host/fleet/saved_report.h"
#include "host/render/report_header.h"
#include "host/render/report_json_writer.h"
#include "tests/host/support/json_reader.h"

namespace {

using qz::fleet::ChunkSource;
using qz::fleet::JsonPullReader;
using qz::fleet::JsonToken;

ChunkSource chunksOf(const std::string& bytes, std::size_t size) {
  auto offset = std::make_shared<std::size_t>(0);
  return [&bytes, size, offset](std::string& chunk) -> std::optional<std::string> {
    chunk = bytes.substr(std::min(*offset, bytes.size()), size);
    *offset += chunk.size();
    return std::nullopt;
  };
}

// Every token with its text, as one string, and whether the value ended well.
std::pair<std::string, bool> tokensOf(const std::string& json, std::size_t chunk) {
  JsonPullReader reader(chunksOf(json, chunk), 64);
  std::string tokens;
  for (std::size_t guard = 0; guard <= json.size() + 1; ++guard) {
    const JsonToken token = reader.next();
    tokens += static_cast<char>('A' + static_cast<int>(token));
    if (token == JsonToken::kKey || token == JsonToken::kString) {
      for (char16_t unit : reader.text()) {
        tokens += static_cast<char>(unit >> 8);
        tokens += static_cast<char>(unit & 0xFF);
      }
      tokens += '|';
    }
    if (token == JsonToken::kNumber) tokens += reader.number() + "|";
    if (token == JsonToken::kEnd) return {tokens, true};
    if (token == JsonToken::kError) return {tokens, false};
  }
  QZ_FUZZ_CHECK(false, "the reader gave more tokens than its input has bytes");
  return {tokens, false};
}

std::string writtenAgain(const qz::fleet::SavedReport& saved) {
  qz::StringOutputStream out;
  qz::writeJsonWithLeadingMember(platform::Text(qz::kHeaderJsonKey), saved.headerMembers,
                                 saved.report, out);
  return out.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 16 + 1;
  const std::string json(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto [tokens, valid] = tokensOf(json, chunk);
  const auto [wholeTokens, wholeValid] = tokensOf(json, json.size() + 1);
  QZ_FUZZ_CHECK(tokens == wholeTokens && valid == wholeValid, "chunks changed the tokens");
  // The test reader's depth bound is not 64: compare only what cannot nest that deep (fewer
  // opening brackets in all, strings included).
  std::size_t openers = 0;
  for (const char c : json) openers += c == '[' || c == '{' ? 1 : 0;
  if (openers < 64) {
    QZ_FUZZ_CHECK(valid == qztest::parseJson(json).has_value(), "the two readers disagree");
  }

  JsonPullReader reportReader(chunksOf(json, chunk), 256);
  auto saved = qz::fleet::readSavedReport(reportReader);
  if (saved) {
    const std::string once = writtenAgain(*saved);
    JsonPullReader again(chunksOf(once, 7), 256);
    auto back = qz::fleet::readSavedReport(again);
    QZ_FUZZ_CHECK(back.ok(), "a written report does not read back");
    QZ_FUZZ_CHECK(writtenAgain(*back) == once, "a report read back is written otherwise");
  }

  JsonPullReader digestReader(chunksOf(json, chunk), 256);
  const qz::fleet::ReportDigest digest = qz::fleet::digestReport(digestReader);
  QZ_FUZZ_CHECK(digest.itemsCut <= digest.items, "more items cut than items");
  return 0;
}
