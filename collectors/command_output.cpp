// Command output collector: run the command, keep its output only when it exited with
// status 0, decode it as a whole, keep its last maxSize code units, then widen every tab.
// Only the kept code units are ever decoded, into one text that has room for the widening.
#include "collectors/command_output.h"

#include <algorithm>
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

// Which bytes of the output the kept code units come from. The output's validity as a whole
// decides the decoding; with a limit, a walk back from its end finds the bytes the last
// maxSize code units come from: in valid UTF-8 every byte but a continuation byte begins a
// code unit, a four-byte sequence two; in the code page every byte is one. So only the kept
// part is ever decoded, and a long output's text is never made only to be cut. The limit
// counts code units, not bytes: an output of more bytes than the limit may still be fewer
// code units, and then the walk reaches its start and keeps it whole.
struct KeptBytes {
  std::string_view bytes;
  bool mayBeUtf8 = true;       // false: known not to be valid UTF-8
  bool dropFirstUnit = false;  // the cut fell inside a four-byte character: keep its second unit
};

KeptBytes keptBytes(std::string_view output, std::uint64_t maxSize) {
  // No decoding makes more code units than bytes.
  if (maxSize == 0 || output.size() <= maxSize) return {output};
  if (platform::wellFormedUtf8Length(output) < output.size()) {
    return {output.substr(output.size() - maxSize), false};
  }
  std::uint64_t units = 0;
  std::size_t from = output.size();
  while (units < maxSize && from > 0) {
    const auto byte = static_cast<unsigned char>(output[--from]);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return {output.substr(from), true, units > maxSize};
}

// The kept bytes as text, in room reserved for `extraRoom` more code units.
Text decodedText(const KeptBytes& kept, std::size_t extraRoom) {
  Text text;
  text.reserve(kept.bytes.size() + extraRoom);
  if (!kept.mayBeUtf8 || !platform::appendUtf8Strict(kept.bytes, text)) {
    platform::appendRomanCodePage(kept.bytes, text);
  }
  if (kept.dropFirstUnit) text.erase(0, 1);
  return text;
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

std::optional<Text> collectText(const platform::System& system, const Text& command,
                                const std::vector<Text>& arguments, std::uint64_t maxSize) {
  const std::optional<std::vector<std::string>> utf8 = utf8Arguments(arguments);
  const std::optional<std::string> executable = platform::encodeUtf8Strict(command);
  if (!utf8 || !executable) return std::nullopt;
  std::optional<platform::CapturedRun> run =
      system.processes().runCapturingOutput(*executable, *utf8);
  if (!run || !run->outcome.succeeded()) return std::nullopt;
  const KeptBytes kept = keptBytes(run->standardOutput.view(), maxSize);
  // A tab is the byte 0x09 and one code unit in either decoding.
  const auto tabs =
      static_cast<std::size_t>(std::count(kept.bytes.begin(), kept.bytes.end(), '\t'));
  Text text = decodedText(kept, tabs * (kSpacesPerTab - 1));
  run.reset();  // the bytes are no longer needed once decoded
  expandTabs(text, tabs);
  return text;
}

}  // namespace

std::optional<LogItem> commandOutputItem(const platform::System& system, const Text& command,
                                         const std::vector<Text>& arguments, const Text& name,
                                         std::uint64_t maxSize) {
  std::optional<Text> text = collectText(system, command, arguments, maxSize);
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
