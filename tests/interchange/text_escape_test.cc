// One table for the three escapers of outside text: the same characters are
// control characters for all of them; markup drops them, the terminal shows
// them as ".".
#include "interchange/text_escape.h"

#include <gtest/gtest.h>

namespace pivex {
namespace {

TEST(TextEscape, OneRuleForEveryTarget) {
  struct Row {
    const char* what;
    std::string in;
    std::string html;
    std::string xml;
    std::string terminal;
  };
  const Row rows[] = {
      {"plain", "山田 太郎", "山田 太郎", "山田 太郎", "山田 太郎"},
      {"specials", "A&B <c> \"d\" 'e'", "A&amp;B &lt;c&gt; &quot;d&quot; &#39;e&#39;",
       "A&amp;B &lt;c&gt; &quot;d&quot; &apos;e&apos;", "A&B <c> \"d\" 'e'"},
      {"NUL", std::string("a\0b", 3), "ab", "ab", "a.b"},
      {"SOH", "a\x01z", "az", "az", "a.z"},
      {"ESC sequence", "\x1B]0;x\x07!", "]0;x!", "]0;x!", ".]0;x.!"},
      {"CR", "a\rb", "ab", "ab", "a.b"},
      {"TAB", "a\tb", "a\tb", "a\tb", "a.b"},
      {"LF", "a\nb", "a\nb", "a\nb", "a\nb"},
      {"US, last of C0", "a\x1F" "b", "ab", "ab", "a.b"},
      {"DEL", "a\x7F" "b", "ab", "ab", "a.b"},
      {"C1 first (U+0080)", "a\xC2\x80" "b", "ab", "ab", "a.b"},
      {"CSI (U+009B)", "\xC2\x9B" "2J一", "2J一", "2J一", ".2J一"},
      {"C1 last (U+009F)", "a\xC2\x9F" "b", "ab", "ab", "a.b"},
      {"NBSP (U+00A0) is text", "a\xC2\xA0" "b", "a\xC2\xA0" "b", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"e acute (U+00E9) is text", "Müller é", "Müller é", "Müller é", "Müller é"},
      {"lone C2 at the end", "a\xC2", "a\xC2", "a\xC2", "a\xC2"},
      {"space, tilde", " ~", " ~", " ~", " ~"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(html_escape(r.in), r.html);
    EXPECT_EQ(xml_escape(r.in), r.xml);
    EXPECT_EQ(terminal_text(r.in), r.terminal);
  }
}

}  // namespace
}  // namespace pivex
