// Texts as HTML: markup characters escaped, control characters visible as the text format
// shows them, lone surrogates
// replaced, in an element body and in an attribute value.
#include "host/render/html_text.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(HtmlTextTest, EveryTextLandsAsText) {
  struct Case {
    std::u16string text;
    std::string body;
    std::string attribute;
  };
  const std::vector<Case> cases = {
      {u"plain text", "plain text", "plain text"},
      {u"</pre><script>x()</script>", "&lt;/pre&gt;&lt;script&gt;x()&lt;/script&gt;",
       "&lt;/pre&gt;&lt;script&gt;x()&lt;/script&gt;"},
      {u"<img src=x onerror=\"a('b')\">", "&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;",
       "&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;"},
      {u"&amp; stays text", "&amp;amp; stays text", "&amp;amp; stays text"},
      {u"tab\tand\nline feed", "tab\tand<span class=\"ctl\">\\x0a</span>line feed",
       "tab\tand\\x0aline feed"},
      // NUL, ESC, CR, DEL and a C1 control (U+009B).
      {std::u16string(u"a\0b", 3), "a<span class=\"ctl\">\\x00</span>b", "a\\x00b"},
      {u"\x1B[31m\r\x7F\x9B",
       "<span class=\"ctl\">\\x1b</span>[31m<span class=\"ctl\">\\x0d\\x7f\\u009b</span>",
       "\\x1b[31m\\x0d\\x7f\\u009b"},
      // A lone high and a lone low surrogate; a pair is its one character (U+1F600).
      {u"\xD800-\xDC00", "\xEF\xBF\xBD-\xEF\xBF\xBD", "\xEF\xBF\xBD-\xEF\xBF\xBD"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // U+00A0 and U+2028 are no controls.
      {u"\u00A0\u2028", "\xC2\xA0\xE2\x80\xA8", "\xC2\xA0\xE2\x80\xA8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(htmlText(c.text), c.body);
    EXPECT_EQ(htmlText(c.text, HtmlContext::kAttribute), c.attribute);
  }
}

}  // namespace
}  // namespace qz
