#include "interchange/iof/iof_text.h"

#include <gtest/gtest.h>

#include "platform/sjis_text.h"

namespace pivex::iof {
namespace {

TEST(IofText, EscapesXmlSpecialsAndDropsControls) {
  EXPECT_EQ(xml_escape("A&B <c> \"d\" 'e'\x01"), "A&amp;B &lt;c&gt; &quot;d&quot; &apos;e&apos;");
  EXPECT_EQ(xml_escape("山田"), "山田");
}

// Family name first, split at the first full-width or ASCII space; never an
// empty part: a name without a space gets the placeholder as given name.
TEST(IofText, SplitsNamesAtTheFirstSpace) {
  struct Row {
    const char* name;
    const char* family;
    const char* given;
  };
  const Row rows[] = {
      {"山田　太郎", "山田", "太郎"},
      {"山田 太郎", "山田", "太郎"},
      {"　山田　太郎　", "山田", "太郎"},
      {"山田\t太郎", "山田", "太郎"},
      {"山田　　太郎", "山田", "太郎"},
      {"山田　太 郎", "山田", "太 郎"},
      {"山田太郎", "山田太郎", "-"},
      {"山田太郎　", "山田太郎", "-"},
      {"ﾔﾏﾀﾞ ﾀﾛｳ", "ﾔﾏﾀﾞ", "ﾀﾛｳ"},
      {"Smith John Paul", "Smith", "John Paul"},
      {"Smith", "Smith", "-"},
      {"", "-", "-"},
      {"　 ", "-", "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PersonName n = split_name(platform::to_sjis(row.name));
    EXPECT_EQ(platform::to_utf8(n.family), row.family);
    EXPECT_EQ(platform::to_utf8(n.given), row.given);
  }
  // A trail byte 0x40 of another character is not a space: ソ is 0x83 0x5C, 法 is 0x96 0x40.
  const PersonName n = split_name(platform::to_sjis("法子"));
  EXPECT_EQ(platform::to_utf8(n.family), "法子");
}

TEST(IofText, DatesAndTimes) {
  EventDay day;
  EXPECT_TRUE(parse_event_date("2026-12-20", day));
  EXPECT_FALSE(parse_event_date("2026-02-30", day));
  EXPECT_FALSE(parse_event_date("2026-1-05", day));
  EXPECT_TRUE(parse_event_date("2024-02-29", day));
  day.utc_offset_minutes = 540;
  EXPECT_EQ(iso_date_time(day, 9, 3723), "2024-02-29T10:02:03+09:00");
  // 16 hours after a base hour of 10 lies on the next day.
  EXPECT_EQ(iso_date_time(day, 10, 0x7FFF), "2024-02-29T19:06:07+09:00");
  day = EventDay{2026, 12, 31, -150};
  EXPECT_EQ(iso_date_time(day, 17, 7 * 3600), "2027-01-01T00:00:00-02:30");
}

}  // namespace
}  // namespace pivex::iof
