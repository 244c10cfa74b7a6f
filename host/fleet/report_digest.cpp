// The digest follows the report's known places (the header's members, each item's contents,
// the findings' severities) and skips every other value without keeping it.
#include "host/fleet/report_digest.h"

#include <charconv>

#include "base/text/utf8.h"
#include "host/fleet/file_chunks.h"
#include "host/render/report_header.h"
#include "host/render/report_summary.h"

namespace qz::fleet {
namespace {

// The top-level key under which a failed run is recorded (see packaging/ansible/).
constexpr std::u16string_view kRunKey = u"qzreportRun";
// Reduces one JSON file to a small ReportDigest in a single pass over a JsonPullReader.
// digestReportFile() opens the reader and digestReport() runs Digester::read(), which walks the
// top-level object with members() and hands the known keys to header(), item(), finding() and
// run(). A handler must take its value completely before it returns true, since the next token is
// expected to be the following key or element. False means the reader has failed: damaged() has
// recorded the reason, and the walk stops at every level.
constexpr std::u16string_view kFindingsKey = u"findings";

// Holds the caller's reader by reference and gathers everything in `digest`; one object serves one
// file.
struct Digester {
  JsonPullReader& reader;
  ReportDigest digest;

  // Returns false so that callers can write `return damaged()`. Syntax errors begin with "at byte"
  // and get a prefix, so an empty file reads "not valid JSON at byte 0: no value"; a read error is
  // passed on as it is.
  bool damaged() {
    digest.kind = DigestKind::kDamaged;
    const std::string& error = reader.error();
    digest.problem =
        platform::textFromAscii(error.starts_with("at byte") ? "not valid JSON " + error : error);
    return false;
  }

  // Skips the value that begins with `token`.
  bool skip(JsonToken token) {
    if (token == JsonToken::kError) return damaged();
    return reader.skipValue() || damaged();
  }

  // Calls `member(key, token)` for each member of the object just opened; the callee reads
  // or skips the value.
  template <typename Member>
  bool members(Member&& member) {
    for (JsonToken token = reader.next(kDigestTextUnits); token != JsonToken::kEndObject;
         token = reader.next(kDigestTextUnits)) {
      if (token != JsonToken::kKey) return damaged();
      // A copy, because reading the value overwrites the reader's text when it is a string.
      const Text key = reader.text();
      if (!member(key, reader.next(kDigestTextUnits))) return false;
    }
    return true;
  }

  // When an element has failed, damaged() runs a second time; the reader keeps its first error, so
  // the same reason is written again.
  template <typename Element>
  bool elements(Element&& element) {
    for (JsonToken token = reader.next(kDigestTextUnits); token != JsonToken::kEndArray;
         token = reader.next(kDigestTextUnits)) {
      if (token == JsonToken::kError || !element(token)) return damaged();
    }
    return true;
  }

  // Numbers and containers give no answer, and the caller decides. Any text other than the listed
  // ones counts as yes, so a description of what was redacted does too.
  static std::optional<bool> yesOrNo(JsonToken token, const Text& text) {
    if (token == JsonToken::kTrue) return true;
    if (token == JsonToken::kFalse || token == JsonToken::kNull) return false;
    if (token != JsonToken::kString) return std::nullopt;
    return !(text.empty() || text == u"no" || text == u"none" || text == u"false");
  }

  bool header(JsonToken token) {
    if (token != JsonToken::kBeginObject) {
      digest.kind = DigestKind::kForeign;
      digest.problem = u"not a report: its \"reportHeader\" is no object";
      // If the value itself is broken, skip() replaces this kind and problem with those of a
      // damaged file.
      return skip(token);
    }
    digest.kind = DigestKind::kReport;
    return members([this](const Text& key, JsonToken value) {
      if (value == JsonToken::kString) {
        const Text& text = reader.text();
        if (key == u"hostName") digest.hostName = text;
        if (key == u"reportTime") digest.reportTime = text;
        if (key == u"catalogue") digest.catalogue = text;
        if (key == u"systemLogStore") digest.systemLogStore = text;
      }
      // A header that says whether it was redacted: a yes or no, or a description.
      if (key == u"redacted" || key == u"redaction") {
        // For a value that is no string, reader.text() still holds the key; yesOrNo() uses the
        // text only for strings.
        const std::optional<bool> said = yesOrNo(value, reader.text());
        // An object or array counts as yes even when empty, a number as no.
        digest.redacted =
            said.value_or(value == JsonToken::kBeginObject || value == JsonToken::kBeginArray);
      }
      return skip(value);
    });
  }

  // The item's facts that say whether it was cut, gathered as its members go by.
  bool item(JsonToken token) {
    // Counted before the type is checked, so an item that is no object counts too.
    ++digest.items;
    if (token != JsonToken::kBeginObject) return skip(token);
    CutEvidence evidence;
    Text contentsStart;
    bool haveContents = false, sawDate = false;
    const bool read = members([&](const Text& key, JsonToken value) {
      if (key == u"path") evidence.hasPath = true;
      if (key == u"lastModified") sawDate = true;
      if (key == u"byteSize" && value == JsonToken::kNumber) {
        std::uint64_t bytes = 0;
        const std::string& literal = reader.number();
        const auto [end, problem] =
            std::from_chars(literal.data(), literal.data() + literal.size(), bytes);
        // The whole literal must be a non-negative integer that fits 64 bits. "12.5" and "1e3"
        // stop early and "-1" does not parse, so for these the size stays unset.
        if (problem == std::errc{} && end == literal.data() + literal.size()) {
          evidence.byteSize = bytes;
        }
      }
      if (key == u"contents" && value == JsonToken::kString && !haveContents) {
        haveContents = true;
        contentsStart = reader.text().substr(0, kCutEvidenceUnits);
        // The length of the whole string, even where the reader kept only its first units; this
        // makes a comparison with the stated size possible.
        evidence.contentsUtf8Bytes = reader.textUtf8Bytes();
        // Records the order of the members: true only if "lastModified" came before "contents".
        evidence.dateBeforeContents = sawDate;
      }
      return skip(value);
    });
    evidence.contentsStart = contentsStart;
    // Judged after the last member, because the path or the size may come after the contents.
    if (read && haveContents && itemWasCut(evidence)) ++digest.itemsCut;
    return read;
  }

  // Adds to `digest.findings`, which read() must have created before the first element.
  bool finding(JsonToken token) {
    if (token != JsonToken::kBeginObject) return skip(token);
    return members([this](const Text& key, JsonToken value) {
      if (key == u"severity" && value == JsonToken::kString) {
        bool known = false;
        for (std::size_t i = 0; i < kSeverities.size(); ++i) {
          if (reader.text() == kSeverities[i]) {
            ++(*digest.findings)[i];
            known = true;
          }
        }
        if (!known) ++digest.otherFindings;
      }
      return skip(value);
    });
  }

  bool run(JsonToken token) {
    if (token != JsonToken::kBeginObject) return skip(token);
    digest.kind = DigestKind::kRunRecord;
    bool failed = false;
    const bool read = members([&](const Text& key, JsonToken value) {
      if (value == JsonToken::kString) {
        const Text& text = reader.text();
        if (key == u"host") digest.hostName = text;
        if (key == u"time") digest.reportTime = text;
        // Any status text but "ok" marks the run as failed; a record without a status stays a
        // plain run record.
        if (key == u"status") failed = text != u"ok";
        if (key == u"error") digest.problem = text;
      }
      return skip(value);
    });
    if (failed) digest.kind = DigestKind::kFailedRun;
    return read;
  }

  void read() {
    const JsonToken first = reader.next();
    if (first == JsonToken::kError) {
      damaged();
      return;
    }
    if (first != JsonToken::kBeginObject) {
      digest.problem = u"not a report: no JSON object";
      // A file such as "[1, 2]" is valid JSON and stays foreign, but with more text after the
      // value it becomes damaged.
      if (skip(first) && reader.next() != JsonToken::kEnd) damaged();
      return;
    }
    bool sawHeader = false;
    const bool whole = members([&](const Text& key, JsonToken value) {
      // Only the first header counts; a repeated one falls through to skip().
      if (key == kHeaderJsonKey && !sawHeader) {
        sawHeader = true;
        return header(value);
      }
      if (key == u"_items" && value == JsonToken::kBeginArray) {
        return elements([this](JsonToken element) { return item(element); });
      }
      if (key == kFindingsKey && value == JsonToken::kBeginArray) {
        // Creating the counts here lets an empty list show as zeros, while a file without the key
        // has no counts at all.
        digest.findings.emplace();
        return elements([this](JsonToken element) { return finding(element); });
      }
      if (key == kRunKey) return run(value);
      return skip(value);
    });
    if (!whole) return;
    // Text after the closing brace makes the file damaged even though every member was read.
    if (reader.next() != JsonToken::kEnd) {
      damaged();
      return;
    }
    // Only a file that is still foreign and has no reason yet gets this one, so the more exact
    // text from header() is kept.
    if (digest.kind == DigestKind::kForeign && digest.problem.empty()) {
      digest.problem = u"not a report: no \"reportHeader\" object";
    }
  }
};

}  // namespace

ReportDigest digestReport(JsonPullReader& reader) {
  Digester digester{reader, {}};
  digester.read();
  return digester.digest;
}

ReportDigest digestReportFile(const std::string& path) {
  JsonPullReader reader(fileChunks(path));
  return digestReport(reader);
}

}  // namespace qz::fleet
