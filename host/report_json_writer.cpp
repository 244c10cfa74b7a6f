// A hand-written JSON writer: JSON libraries take UTF-8 and so cannot carry the lone
// surrogates that UTF-16 text may hold.
#include "host/report_json_writer.h"

#include <cmath>
#include <type_traits>

#include "host/date_text.h"
#include "platform/qzsupport/utf8_output.h"

namespace qz {
namespace {

// Turns a property value tree into JSON text by recursion, appending to one string. Each container
// writes its brackets and commas and hands its elements back to write, which picks the overload
// for the type held. Nesting depth is shared state: a container raises it before its first element
// and lowers it before its closing bracket. A writer serves one document, since taking the text
// moves the buffer out.
class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout) : indented_(layout == JsonLayout::kIndented) {}

  void write(const PropertyValue& value) {
    std::visit([this](const auto& v) { writeValue(v); }, value.storage());
  }
  void writeValue(const Dictionary& dictionary) {
    if (dictionary.empty()) {
      // Returning here keeps an empty dictionary as {} in the indented layout too, where newLine
      // would otherwise split the braces.
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++depth_;
    for (std::size_t i = 0; i < dictionary.size(); ++i) {
      if (i > 0) out_ += ',';
      newLine();
      writeValue(dictionary.keys()[i]);
      out_ += indented_ ? ": " : ":";
      write(dictionary.valueAt(i));
    }
    // Lowered before the line break, so the closing brace lines up with the line that opened the
    // dictionary.
    --depth_;
    newLine();
    out_ += '}';
  }

  std::string take() { return std::move(out_); }

 private:
  void writeValue(const Text& text) {
    out_ += '"';
    forEachCodePoint(text, [this](CodePoint c) {
      if (c.loneSurrogate) {
        escape(c.value);
      } else if (c.value == u'"') {
        out_ += "\\\"";
      } else if (c.value == u'\\') {
        out_ += "\\\\";
      } else if (c.value < 0x20) {
        writeControl(c.value);
      } else {
        appendUtf8(out_, c.value);
      }
    });
    out_ += '"';
  }

  void writeValue(const Number& number) {
    const bool finite = std::visit(
        [](auto v) {
          if constexpr (std::is_floating_point_v<decltype(v)>) return std::isfinite(v);
          return true;
        },
        number.storage());
    // JSON has no literal for NaN or infinity, so these become null.
    out_ += finite ? number.decimalText() : "null";
  }

  void writeValue(const Date& date) {
    const std::optional<std::string> text = isoDateText(date);
    // A date without an ISO text becomes null, unquoted.
    out_ += text ? '"' + *text + '"' : "null";
  }

  void writeValue(const List& list) {
    if (list.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++depth_;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out_ += ',';
      newLine();
      write(list[i]);
    }
    --depth_;
    newLine();
    out_ += ']';
  }

  void writeControl(char32_t c) {
    switch (c) {
      case u'\b':
        out_ += "\\b";
        return;
      case u'\f':
        out_ += "\\f";
        return;
      case u'\n':
        out_ += "\\n";
        return;
      case u'\r':
        out_ += "\\r";
        return;
      case u'\t':
        out_ += "\\t";
        return;
      default:
        escape(c);
    }
  }

  void escape(char32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(unit >> shift) & 0xF];
  }

  void newLine() {
    if (!indented_) return;
    out_ += '\n';
    // Two spaces a level: at depth 2 the line starts with four.
    out_.append(2 * depth_, ' ');
  }

  bool indented_;
  std::size_t depth_ = 0;
  std::string out_;
};

}  // namespace

std::string jsonText(const PropertyValue& value, JsonLayout layout) {
  JsonWriter writer(layout);
  writer.write(value);
  return writer.take();
}

std::string jsonText(const Dictionary& dictionary, JsonLayout layout) {
  JsonWriter writer(layout);
  writer.writeValue(dictionary);
  return writer.take();
}

}  // namespace qz
