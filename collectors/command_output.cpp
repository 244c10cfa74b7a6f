// Command output collector: run the command, keeping only the tail of its output that the
// limit can need, use it only when the command exited with status 0, decode the last maxSize
// code units by the whole output's validity, then widen every tab. Only the kept code units
// are ever decoded, into one text that has room for the widening.
#include "collectors/command_output.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/system/memory_advice.h"
#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "collectors/command_output_tail.h"
#include "platform/qzsupport/volume_size_string.h"

namespace logs {
namespace {

constexpr char16_t kTab = u'\t';
constexpr std::size_t kSpacesPerTab = 4;

// Nothing when an argument holds a lone surrogate: UTF-8 cannot carry it, so it could not
// be passed unchanged.
std::optional<std::vector<std::string>> utf8Arguments(const std::vector<Text>& arguments) {
  std::vector<std::string> out;
  out.reserve(arguments.size());
  for (const Text& argument : arguments) {
    std::optional<std::string> utf8 = platform::encodeUtf8Strict(argument);
    if (!utf8) return std::nullopt;
    out.push_back(std::move(*utf8));
  }
  return out;
}

// Every tab from `from` on becomes four spaces, in place: the text grows into the room
// reserved for it and is moved from its end towards it, each code unit once.
void expandTabs(Text& text, std::size_t tabs, std::size_t from = 0) {
  if (tabs == 0) return;
  std::size_t read = text.size();
  text.resize(read + tabs * (kSpacesPerTab - 1));
  std::size_t write = text.size();
  char16_t* const units = text.data();
  for (; tabs > 0; --tabs) {
    const std::size_t tab = std::u16string_view(units + from, read - from).rfind(kTab) + from;
    const std::size_t after = read - tab - 1;
    std::char_traits<char16_t>::move(units + write - after, units + tab + 1, after);
    write -= after + kSpacesPerTab;
    std::char_traits<char16_t>::assign(units + write, kSpacesPerTab, u' ');
    read = tab;
  }
}

// How many tabs `bytes` holds, eight bytes at a time: a byte is a tab where it is zero once
// the tab's value is taken away, which the word's high bits then show for each byte exactly.
std::size_t tabsIn(std::string_view bytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kTabs = 0x0909090909090909ULL;
  std::size_t count = 0;
  std::size_t at = 0;
  for (; bytes.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    const std::uint64_t x = word ^ kTabs;
    // One bit a tab at the top of its byte; moved to the bottom, the bytes summed by one
    // multiplication into the top byte (at most eight).
    const std::uint64_t tabs = ~(((x & kLow7) + kLow7) | x | kLow7) >> 7;
    count += static_cast<std::size_t>((tabs * 0x0101010101010101ULL) >> 56);
  }
  return count + static_cast<std::size_t>(std::count(bytes.begin() + at, bytes.end(), '\t'));
}

// The whole output of a run that kept every byte, decoded a piece at a time with its tabs
// written as spaces between the stretches decoded, each piece's bytes given back once
// decoded: the bytes and the text are never both held whole. The text is reserved at once
// for the widest it can be (one code unit a byte, and the tabs' room), so it is never copied
// as it grows.
Text decodedWhole(CommandOutputTail& output, std::string_view bytes, bool mayBeUtf8) {
  constexpr std::size_t kPiece = 4 * 1024 * 1024;
  const bool utf8 = mayBeUtf8 && platform::wellFormedUtf8Length(bytes) == bytes.size();
  Text text;
  text.reserve(bytes.size() + tabsIn(bytes) * (kSpacesPerTab - 1));
  platform::adviseHugePages(text.data(), text.capacity() * sizeof(char16_t));
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = std::min(bytes.size(), at + kPiece);
    // A piece of UTF-8 ends where a sequence begins.
    while (utf8 && end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
      ++end;
    }
    // A tab is one byte in either decoding and never inside a sequence.
    for (std::string_view rest = bytes.substr(at, end - at);;) {
      const std::size_t tab = rest.find('\t');
      const std::string_view stretch = rest.substr(0, tab);
      if (!utf8 || !platform::appendUtf8Strict(stretch, text)) {
        platform::appendRomanCodePage(stretch, text);
      }
      if (tab == std::string_view::npos) break;
      text.append(kSpacesPerTab, u' ');
      rest.remove_prefix(tab + 1);
    }
    output.forgetFront(end);
    at = end;
  }
  return text;
}

Text commandLine(const Text& command, const std::vector<Text>& arguments) {
  Text line = command + u" ";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += u' ';
    line += arguments[i];
  }
  return line;
}

using TimeLimit = std::optional<std::chrono::milliseconds>;

struct KeptText {
  Text text;
  std::size_t tabs = 0;
  bool timedOut = false;
};

// The kept part of the output, decoded, with room for its tabs to widen, and how many tabs it
// holds; nothing unless the command ran and exited with status 0, or ran past its time limit.
// The output's bytes are gone once decoded.
std::optional<KeptText> keptText(const platform::System& system, const std::string& executable,
                                 const std::vector<std::string>& arguments, std::uint64_t maxSize,
                                 TimeLimit timeLimit) {
  CommandOutputTail output(maxSize);
  const std::optional<platform::ProcessOutcome> outcome =
      timeLimit ? system.processes().runWithTimeLimit(executable, arguments, output, *timeLimit)
                : system.processes().run(executable, arguments, output);
  if (!outcome) return std::nullopt;
  const bool timedOut = outcome->kind == platform::ProcessOutcome::Kind::kTimedOut;
  if (!outcome->succeeded() && !timedOut) return std::nullopt;
  const KeptBytes kept = output.kept();
  // The whole output, uncut: decoded as it is given back.
  if (output.keepsEveryByte() && !kept.dropFirstUnit && kept.bytes.size() == output.heldSize()) {
    // Its tabs are widened as it is decoded.
    return KeptText{decodedWhole(output, kept.bytes, kept.mayBeUtf8), 0, timedOut};
  }
  // A tab is the byte 0x09 and one code unit in either decoding.
  const std::size_t tabs = tabsIn(kept.bytes);
  return KeptText{decodedText(kept, tabs * (kSpacesPerTab - 1)), tabs, timedOut};
}

std::optional<Text> collectText(const platform::System& system, const Text& command,
                                const std::vector<Text>& arguments, std::uint64_t maxSize,
                                TimeLimit timeLimit) {
  const std::optional<std::vector<std::string>> utf8 = utf8Arguments(arguments);
  const std::optional<std::string> executable = platform::encodeUtf8Strict(command);
  if (!utf8 || !executable) return std::nullopt;
  std::optional<KeptText> kept = keptText(system, *executable, *utf8, maxSize, timeLimit);
  if (!kept) return std::nullopt;
  expandTabs(kept->text, kept->tabs);
  if (kept->timedOut) {
    if (!kept->text.empty() && kept->text.back() != u'\n') kept->text += u'\n';
    kept->text += timeLimitMarker(*timeLimit);
  }
  return std::move(kept->text);
}

std::optional<LogItem> itemFor(const platform::System& system, const Text& command,
                               const std::vector<Text>& arguments, const Text& name,
                               std::uint64_t maxSize, TimeLimit timeLimit) {
  std::optional<Text> text = collectText(system, command, arguments, maxSize, timeLimit);
  if (!text) return std::nullopt;

  const qz::Number length(static_cast<std::int64_t>(text->size()));
  LogItemValues values;
  values.name = name;
  values.source = commandLine(command, arguments);
  values.size = qz::volumeSizeString(length);
  values.byteSize = length;
  values.lastModified = system.clock().now();
  values.contents = std::move(*text);
  return buildLogItem(LogItemKind::kCommand, std::move(values));
}

}  // namespace

std::optional<LogItem> commandOutputItem(const platform::System& system, const Text& command,
                                         const std::vector<Text>& arguments, const Text& name,
                                         std::uint64_t maxSize) {
  return itemFor(system, command, arguments, name, maxSize, std::nullopt);
}

std::optional<LogItem> commandOutputItem(const platform::System& system, const Text& command,
                                         const std::vector<Text>& arguments, const Text& name,
                                         std::uint64_t maxSize,
                                         std::chrono::milliseconds timeLimit) {
  return itemFor(system, command, arguments, name, maxSize, timeLimit);
}

Text timeLimitMarker(std::chrono::milliseconds timeLimit) {
  const std::string seconds = std::to_string((timeLimit.count() + 999) / 1000);
  return u"... [cut: still running after " + Text(seconds.begin(), seconds.end()) + u" s, stopped]";
}

}  // namespace logs
