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

void appendCodePoint(std::string& out, CodePoint c, HtmlContext context) {
  if (c.loneSurrogate) {
    appendUtf8(out, 0xFFFD);
  } else if (const char* escape = markupEscape(c.value)) {
    out += escape;
  } else if (isControl(c.value)) {
    // The text format's visible form: plain ASCII without markup characters.
    std::string control;
    appendUtf8(control, c.value);
    if (context == HtmlContext::kBody) out += "<span class=\"ctl\">";
    platform::appendVisible(out, control, platform::ControlContext::kLine);
    if (context == HtmlContext::kBody) out += "</span>";
  } else {
    appendUtf8(out, c.value);
  }
}

}  // namespace

void appendHtmlText(std::string& out, std::u16string_view text, HtmlContext context) {
  // Printable ASCII but the markup characters goes in runs; every other code point by itself.
  static constexpr platform::PlainAscii kPlain{{'&', '<', '>', '"', '\''}, 5};
  for (std::size_t i = 0; i < text.size();) {
    i += platform::appendPlainAscii(out, text.substr(i), kPlain);
    if (i < text.size()) appendCodePoint(out, nextCodePoint(text, i), context);
  }
}

std::string htmlText(std::u16string_view text, HtmlContext context) {
  std::string out;
  out.reserve(text.size());
  appendHtmlText(out, text, context);
  return out;
}

}  // namespace qz
