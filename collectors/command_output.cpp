// Command output collector: run the command, keep its output only when it exited with
// status 0, decode it as a whole, keep its last maxSize code units, then widen every tab.
// Only the kept code units are ever decoded.
#include "collectors/command_output.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/qzsupport/volume_size_string.h"
#include "platform/text/roman_code_page.h"
#include "platform/text/utf8.h"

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

// The last maxSize code units (0: all) of the output's decoding, of which only those are
// decoded: the output's validity as a whole decides the decoding, and a walk back from its end
// finds the bytes they come from. In valid UTF-8 every byte but a continuation byte begins a
// code unit, a four-byte sequence two; in the code page every byte is one. The kept part gets
// a string of its own, so a long output's text is never made only to be cut.
Text decodedTail(std::string_view output, std::uint64_t maxSize) {
  // No decoding makes more code units than bytes.
  if (maxSize == 0 || output.size() <= maxSize) return platform::decodeUtf8OrRomanCodePage(output);
  if (platform::wellFormedUtf8Length(output) < output.size()) {
    return platform::decodeRomanCodePage(output.substr(output.size() - maxSize));
  }
  std::uint64_t units = 0;
  std::size_t from = output.size();
  while (units < maxSize) {
    const auto byte = static_cast<unsigned char>(output[--from]);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  Text text = platform::decodeUtf8OrRomanCodePage(output.substr(from));
  // A cut inside a four-byte character keeps the second code unit of its pair.
  if (units > maxSize) text.erase(0, 1);
  return text;
}

// Every tab becomes four spaces. The widened text is built once at its final length, so a
// large output is held at most twice meanwhile.
void expandTabs(Text& text) {
  const auto tabs = static_cast<std::size_t>(std::count(text.begin(), text.end(), kTab));
  if (tabs == 0) return;
  Text widened;
  widened.reserve(text.size() + tabs * (kSpacesPerTab - 1));
  std::size_t start = 0;
  for (std::size_t tab = text.find(kTab); tab != Text::npos; tab = text.find(kTab, start)) {
    widened.append(text, start, tab - start).append(kSpacesPerTab, u' ');
    start = tab + 1;
  }
  widened.append(text, start);
  text = std::move(widened);
}

Text commandLine(const Text& command, const std::vector<Text>& arguments) {
  Text line = command + u" ";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += u' ';
    line += arguments[i];
  }
  return line;
}

std::optional<Text> collectText(const platform::System& system, const Text& command,
                                const std::vector<Text>& arguments, std::uint64_t maxSize) {
  const std::optional<std::vector<std::string>> utf8 = utf8Arguments(arguments);
  const std::optional<std::string> executable = platform::encodeUtf8Strict(command);
  if (!utf8 || !executable) return std::nullopt;
  std::optional<platform::CapturedRun> run =
      system.processes().runCapturingOutput(*executable, *utf8);
  if (!run || !run->outcome.succeeded()) return std::nullopt;
  Text text = decodedTail(run->standardOutput, maxSize);
  run.reset();  // the bytes are no longer needed once decoded
  expandTabs(text);
  return text;
}

}  // namespace

std::optional<LogItem> commandOutputItem(const platform::System& system, const Text& command,
                                         const std::vector<Text>& arguments, const Text& name,
                                         std::uint64_t maxSize) {
  std::optional<Text> text;
  try {
    text = collectText(system, command, arguments, maxSize);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // output too large to hold is no output
  }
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

}  // namespace logs
