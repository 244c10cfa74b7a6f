// Command output collector: run the command, keeping only the tail of its output that the
// limit can need, use it only when the command exited with status 0, decode the last maxSize
// code units by the whole output's validity, then widen every tab. Only the kept code units
// are ever decoded, into one text that has room for the widening.
#include "collectors/command_output.h"

#include <algorithm>
#include <string>
#include <utility>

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

// Every tab becomes four spaces, in place: the text grows into the room reserved for it and
// is moved from its end towards it, each code unit once.
void expandTabs(Text& text, std::size_t tabs) {
  if (tabs == 0) return;
  std::size_t read = text.size();
  text.resize(read + tabs * (kSpacesPerTab - 1));
  std::size_t write = text.size();
  char16_t* const units = text.data();
  for (; tabs > 0; --tabs) {
    const std::size_t tab = std::u16string_view(units, read).rfind(kTab);
    const std::size_t after = read - tab - 1;
    std::char_traits<char16_t>::move(units + write - after, units + tab + 1, after);
    write -= after + kSpacesPerTab;
    std::char_traits<char16_t>::assign(units + write, kSpacesPerTab, u' ');
    read = tab;
  }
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
  // A tab is the byte 0x09 and one code unit in either decoding.
  const auto tabs =
      static_cast<std::size_t>(std::count(kept.bytes.begin(), kept.bytes.end(), '\t'));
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
