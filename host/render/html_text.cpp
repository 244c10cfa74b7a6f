// One pass over the code points of a text, each written as itself, as a character
// reference, or in its visible form.
#include "host/render/html_text.h"

#include "base/text/plain_ascii.h"
#include "base/text/utf8_output.h"
#include "base/text/visible_controls.h"

namespace qz {
namespace {

const char* markupEscape(char32_t c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}

// Every control character but tab: a line feed too, since the page splits the contents into
// its lines itself and a text elsewhere is one line.
bool isControl(char32_t c) { return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F); }

void appendCodePoint(std::string& out, CodePoint c) {
  if (c.loneSurrogate) {
    appendUtf8(out, 0xFFFD);
  } else if (const char* escape = markupEscape(c.value)) {
    out += escape;
  } else if (isControl(c.value)) {
    // The text format's visible form: plain ASCII without markup characters.
    std::string control;
    appendUtf8(control, c.value);
    platform::appendVisible(out, control, platform::ControlContext::kLine);
  } else {
    appendUtf8(out, c.value);
  }
}

}  // namespace

void appendHtmlText(std::string& out, std::u16string_view text, HtmlContext context) {
  // Printable ASCII but the markup characters goes in runs; every other code point by itself.
  // In a body a run of control characters shares one span: a text of nothing else costs
  // the browser one element per run, not one per character.
  static constexpr platform::PlainAscii kPlain{{'&', '<', '>', '"', '\''}, 5};
  bool inControls = false;
  const auto mark = [&](bool control) {
    if (context == HtmlContext::kBody && control != inControls) {
      out += control ? "<span class=\"ctl\">" : "</span>";
      inControls = control;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    // Printable ASCII ends a run of controls.
    if (text[i] >= 0x20 && text[i] < 0x7F) mark(false);
    i += platform::appendPlainAscii(out, text.substr(i), kPlain);
    if (i < text.size()) {
      const CodePoint c = nextCodePoint(text, i);
      mark(!c.loneSurrogate && isControl(c.value));
      appendCodePoint(out, c);
    }
  }
  mark(false);
}

std::string htmlText(std::u16string_view text, HtmlContext context) {
  std::string out;
  out.reserve(text.size());
  appendHtmlText(out, text, context);
  return out;
}

}  // namespace qz
