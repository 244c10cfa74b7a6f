// Escaping and unescaping of the tools' line form of messages.
#include "platform/vek/field_text.h"

#include <algorithm>

namespace vek {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for a character that is no hex digit, which the caller tests before combining two
// digits. Lowercase is accepted too, though escapeInto writes uppercase.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

qz::Result<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      // Copy the run up to the next escape at once.
      const std::size_t escape = std::min(text.find('\\', i), text.size());
      out.append(text.substr(i, escape - i));
      // The loop's ++i then lands on the backslash, or ends the loop when none is left. The run
      // holds at least one character, so escape is above i and the subtraction cannot wrap.
      i = escape - 1;
      continue;
    }
    // A backslash that ends the text gives '\0' here, which matches no escape and so ends in the
    // error below.
    const char kind = i + 1 < text.size() ? text[i + 1] : '\0';
    i += 1;
    if (kind == 't') {
      out += '\t';
    } else if (kind == 'n') {
      out += '\n';
    } else if (kind == '\\') {
      out += '\\';
    } else if (kind == 'x' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // For \x3D the digits give 3 * 16 + 13 = 61, the byte '='.
      const char byte = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      if (byte == '\0') return qz::Error{"\\x00: a field cannot hold a NUL byte"};
      out += byte;
      i += 2;
    } else {
      return qz::Error{"bad escape \"\\" + std::string(text.substr(i, 1)) + "\""};
    }
  }
  return out;
}

void escapeInto(std::string_view bytes, bool isKey, std::string& out) {
  for (const char c : bytes) {
    // Unsigned, so that bytes from 0x80 up are not taken for control characters where char is
    // signed; they are copied as they are, which keeps UTF-8 text readable.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      // Only a key's '=' is escaped, as \x3D, since splitField cuts at the first plain one; a
      // value may hold more.
      out += "\\n";
    } else if (u < 0x20 || u == 0x7F || (isKey && c == '=')) {
      out += "\\x";
      out += kHexDigits[u >> 4];
      out += kHexDigits[u & 0xF];
    } else {
      out += c;
    }
  }
}

// A field as an error names it: its first bytes, so that a line of any length gives a short
// message.
std::string fieldInError(std::string_view text) {
  constexpr std::size_t kShown = 64;
  if (text.size() <= kShown) return "field \"" + std::string(text) + "\"";
  return "field \"" + std::string(text.substr(0, kShown)) + "...\"";
}

// The parts are views into `text`, which must outlive them. A=b=c gives A and b=c, and A= gives an
// empty value.
qz::Result<std::pair<std::string_view, std::string_view>> splitField(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return qz::Error{fieldInError(text) + " has no '='"};
  if (equals == 0) return qz::Error{fieldInError(text) + " has no key"};
  return std::pair(text.substr(0, equals), text.substr(equals + 1));
}

}  // namespace

qz::Result<Field> parsePlainField(std::string_view text) {
  const auto parts = splitField(text);
  if (!parts) return qz::Error{parts.error()};
  return Field(parts->first, parts->second);
}

qz::Result<Message> parseMessageLine(std::string_view line) {
  Message message;
  if (line.empty()) return message;
  message.reserve(static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view text =
        line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    // Split before unescaping, so that an escaped '=' or tab in a key or value is not taken for a
    // separator.
    const auto parts = splitField(text);
    if (!parts) return qz::Error{parts.error()};
    qz::Result<std::string> key = unescape(parts->first);
    if (!key) return qz::Error{key.error()};
    qz::Result<std::string> value = unescape(parts->second);
    if (!value) return qz::Error{value.error()};
    message.emplace_back(std::move(*key), std::move(*value));
    if (tab == std::string_view::npos) break;
    // After a tab that ends the line, the next round sees an empty field and fails for want of
    // '='.
    start = tab + 1;
  }
  return message;
}

std::string formatMessageLine(const Message& message) {
  std::string line;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (i > 0) line += '\t';
    escapeInto(message[i].first, true, line);
    line += '=';
    escapeInto(message[i].second, false, line);
  }
  return line;
}

}  // namespace vek
