// A hand-written JSON writer: JSON libraries take UTF-8 and so cannot carry the lone
// surrogates that UTF-16 text may hold. Its bytes gather in a small chunk that goes to the
// stream whenever it fills, so that a long text never stands whole in memory a second time.
#include "host/render/report_json_writer.h"

#include <cmath>
#include <type_traits>

#include "base/text/json_string.h"
#include "base/text/plain_ascii.h"
#include "base/text/utf8_output.h"
#include "host/render/date_text.h"

namespace qz {
namespace {

constexpr std::size_t kChunkSize = 16 * 1024;

class JsonWriter {
 public:
  JsonWriter(OutputStream& sink, JsonLayout layout)
      : sink_(sink), indented_(layout == JsonLayout::kIndented) {
    out_.reserve(kChunkSize + 16);
  }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void write(const PropertyValue& value) {
    std::visit([this](const auto& v) { writeValue(v); }, value.storage());
  }
  void writeValue(const Dictionary& dictionary) { writeObject({}, dictionary); }

  // An object of the dictionary's members, after the `leading` members of the writer's own.
  void writeObject(std::initializer_list<JsonMember> leading, const Dictionary& dictionary) {
    if (dictionary.empty() && leading.size() == 0) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++depth_;
    bool first = true;
    const auto member = [&](std::u16string_view key, const PropertyValue& value) {
      if (!first) out_ += ',';
      first = false;
      newLine();
      writeValue(Text(key));
      out_ += indented_ ? ": " : ":";
      write(value);
      spillWhenFull();
    };
    for (const JsonMember& own : leading) member(own.key, own.value);
    for (std::size_t i = 0; i < dictionary.size(); ++i) {
      member(dictionary.keys()[i], dictionary.valueAt(i));
    }
    --depth_;
    newLine();
    out_ += '}';
  }

  void writeMembers(std::initializer_list<JsonMember> members) {
    out_ += '{';
    ++depth_;
    bool first = true;
    for (const JsonMember& member : members) {
      if (!first) out_ += ',';
      first = false;
      newLine();
      writeValue(Text(member.key));
      out_ += indented_ ? ": " : ":";
      write(member.value);
      spillWhenFull();
    }
    --depth_;
    if (!first) newLine();
    out_ += '}';
  }

  // Hands what has gathered to the stream.
  void spill() {
    sink_.write(out_);
    out_.clear();
  }

 private:
  void spillWhenFull() {
    if (out_.size() >= kChunkSize) spill();
  }

  void writeValue(const Text& text) {
    // Printable ASCII but the two characters JSON escapes goes in runs, each no longer than
    // a chunk so the gathered bytes stay bounded; every other code point by itself.
    static constexpr platform::PlainAscii kPlain{{'"', '\\'}, 2};
    out_ += '"';
    const std::u16string_view units(text);
    for (std::size_t i = 0; i < units.size();) {
      i += platform::appendPlainAscii(out_, units.substr(i, kChunkSize), kPlain);
      if (i < units.size() &&
          (units[i] < 0x20 || units[i] > 0x7E || units[i] == u'"' || units[i] == u'\\')) {
        const CodePoint c = nextCodePoint(units, i);
        if (c.loneSurrogate || platform::jsonNeedsEscape(c.value, platform::kReportJsonEscapes)) {
          platform::appendJsonEscape(out_, c.value, platform::kReportJsonEscapes);
        } else {
          appendUtf8(out_, c.value);
        }
      }
      spillWhenFull();
    }
    out_ += '"';
  }

  void writeValue(const Number& number) {
    const bool finite = std::visit(
        [](auto v) {
          if constexpr (std::is_floating_point_v<decltype(v)>) return std::isfinite(v);
          return true;
        },
        number.storage());
    out_ += finite ? number.decimalText() : "null";
  }

  void writeValue(const Date& date) {
    const std::optional<std::string> text = isoDateText(date);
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
      spillWhenFull();
    }
    --depth_;
    newLine();
    out_ += ']';
  }

  void newLine() {
    if (!indented_) return;
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }

  OutputStream& sink_;
  bool indented_;
  std::size_t depth_ = 0;
  std::string out_;  // bytes not yet handed to the stream
};

}  // namespace

void writeJson(const PropertyValue& value, OutputStream& out, JsonLayout layout) {
  JsonWriter writer(out, layout);
  writer.write(value);
  writer.spill();
}

void writeJson(const Dictionary& dictionary, OutputStream& out, JsonLayout layout) {
  JsonWriter writer(out, layout);
  writer.writeValue(dictionary);
  writer.spill();
}

void writeJsonWithLeadingMember(const Text& key, const PropertyValue& value,
                                const Dictionary& dictionary, OutputStream& out,
                                JsonLayout layout) {
  JsonWriter writer(out, layout);
  writer.writeObject({{key, value}}, dictionary);
  writer.spill();
}

void writeJsonWithLeadingMembers(std::initializer_list<JsonMember> leading,
                                 const Dictionary& dictionary, OutputStream& out,
                                 JsonLayout layout) {
  JsonWriter writer(out, layout);
  writer.writeObject(leading, dictionary);
  writer.spill();
}

void writeJsonObject(std::initializer_list<JsonMember> members, OutputStream& out,
                     JsonLayout layout) {
  JsonWriter writer(out, layout);
  writer.writeMembers(members);
  writer.spill();
}

std::string jsonText(const PropertyValue& value, JsonLayout layout) {
  StringOutputStream out;
  writeJson(value, out, layout);
  return out.text();
}

std::string jsonText(const Dictionary& dictionary, JsonLayout layout) {
  StringOutputStream out;
  writeJson(dictionary, out, layout);
  return out.text();
}

}  // namespace qz
