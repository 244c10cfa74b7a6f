// A text as the platform's lower-level text interface stores it: its UTF-16 code units and,
// for a text of ASCII characters only, also its 8-bit form in the single-byte Roman code
// page, which the text hands out directly, without any conversion.
//
//   platform::StoredText path(u"/var/log/DiagnosticMessages");
//   const char* bytes = path.directRomanCodePageBytes();  // "/var/log/DiagnosticMessages"
#pragma once

#include <optional>
#include <string>

#include "base/text/text.h"

namespace platform {

class StoredText {
 public:
  explicit StoredText(Text text);

  const Text& text() const { return text_; }

  // The NUL-terminated 8-bit form, owned by the text, when the text holds one: only a text
  // whose every code unit is an ASCII character other than NUL does (a NUL could not pass
  // through a NUL-terminated string). Every other text gives NULL, even one that the code
  // page could encode, since that form would need a conversion.
  const char* directRomanCodePageBytes() const;

 private:
  Text text_;
  std::optional<std::string> direct_;
};

}  // namespace platform
