// Texts of a report as HTML: every character that could open markup is escaped, so a text
// lands as text in an element's body or a quoted attribute value, never as markup.
//
//   appendHtmlText(out, u"</pre><script>") appends "&lt;/pre&gt;&lt;script&gt;"
//
// A lone surrogate code unit, which UTF-8 cannot carry, becomes U+FFFD. Control characters
// other than tab (line feed included: a text here is one line), which a browser would drop,
// turn into a line break or show as nothing, are shown in the text format's visible form
// ("\x1b"); in an element body each run of them is wrapped in one <span class="ctl"> so a
// page can set them apart.
#pragma once

#include <string>
#include <string_view>

namespace qz {

enum class HtmlContext {
  kBody,       // between tags: control characters marked up as <span class="ctl">
  kAttribute,  // inside a quoted attribute value or a <title>: no markup at all
};

void appendHtmlText(std::string& out, std::u16string_view text,
                    HtmlContext context = HtmlContext::kBody);

std::string htmlText(std::u16string_view text, HtmlContext context = HtmlContext::kBody);

}  // namespace qz
