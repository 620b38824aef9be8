// Class selectors: names, patterns, stage keywords and filters.
#include "store/class_selector.h"

#include <gtest/gtest.h>

#include "platform/sjis_text.h"
#include "store/event_store.h"

namespace pivex {
namespace {

// Classes 1 M21 (pre), 2 M31 (pre), 3 W21 (pre), 4 MF (final), 5 free, 6 WF (final).
ClassArea sample_area() {
  Event event;
  // The name byte 0xFF makes record 5 a free one in the middle of the area. Its flags are 0, so by
  // stage it looks like a preliminary class.
  const struct { const char* name; bool final; } classes[] = {
      {"M21", false}, {"M31", false}, {"W21", false}, {"MF", true}, {"\xFF", false}, {"WF", true}};
  int i = 1;
  for (const auto& c : classes) {
    set_class_name(event.cls(i), c.name);
    event.cls(i).flags = c.final ? CLASS_FINAL : 0;
    ++i;
  }
  return event.class_area;
}

TEST(ClassSelector, LookupTable) {
  const ClassArea area = sample_area();
  // The two failures differ: 0 means that nothing matched, as for X9 or ?F among preliminaries,
  // while SEL_ERROR marks an empty text or a name or keyword that the filter excludes. ALL gives
  // the first class the filter lets through, so 4 for finals, and is rewritten to a star.
  const struct {
    const char* text;
    std::uint8_t filter;
    std::uint8_t result;
    const char* text_after;
  } cases[] = {
      {"m21", SEL_ANY, 1, "M21"},
      {"PRE", SEL_PRE, SEL_PRE, "PRE"},
      {"pre", SEL_ANY, SEL_PRE, "PRE"},
      {"PRE", SEL_FINAL, SEL_ERROR, "PRE"},
      {"FINAL", SEL_FINAL, SEL_FINAL, "FINAL"},
      {"FINAL", SEL_ANY, SEL_FINAL, "FINAL"},
      {"FINAL", SEL_PRE, SEL_ERROR, "FINAL"},
      {"ALL", SEL_FINAL, 4, "*"},
      {"all", SEL_PRE, 1, "*"},
      {"MF", SEL_PRE, SEL_ERROR, "MF"},       // exact name of a final, pre filter
      {"?F", SEL_PRE, 0, "?F"},               // only finals match
      {"M21", SEL_FINAL, SEL_ERROR, "M21"},
      {"W*", SEL_FINAL, 6, "W*"},
      {"M?1", SEL_ANY, 1, "M?1"},
      {"", SEL_ANY, SEL_ERROR, ""},
      {"X9", SEL_ANY, 0, "X9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " filter " + std::to_string(c.filter));
    // lookup_class changes its text in place, to upper case at least, so the table entry is copied
    // first.
    std::string text = c.text;
    EXPECT_EQ(lookup_class(area, text, c.filter), c.result);
    EXPECT_EQ(text, c.text_after);
  }
}

TEST(ClassSelector, AllWithoutFinalClassesGivesZero) {
  Event event;
  // The only class is a preliminary one, so ALL with the final filter is a valid request that
  // finds nothing.
  set_class_name(event.cls(1), "M21");
  std::string text = "ALL";
  EXPECT_EQ(lookup_class(event.class_area, text, SEL_FINAL), 0);
}

TEST(ClassSelector, SteppingVisitsEverySelectedClassInOrder) {
  const ClassArea area = sample_area();
  // Free record 5 is visited by a bare star and by the preliminary selections, but not by a
  // pattern containing letters.
  const struct {
    const char* pattern;
    std::uint8_t filter;
    std::vector<int> visited;
  } cases[] = {
      {"*", SEL_ANY, {1, 2, 3, 4, 5, 6}},  // free record 5 included
      {"M*", SEL_ANY, {1, 2, 4}},
      {"M?1", SEL_ANY, {1, 2}},
      {"PRE", SEL_ANY, {1, 2, 3, 5}},
      {"FINAL", SEL_ANY, {4, 6}},
      {"ALL", SEL_PRE, {1, 2, 3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string pattern = c.pattern;
    std::vector<int> visited;
    // Index 0 stands before the first class, and a returned 0 ends the walk. SEL_ERROR must end it
    // too, or it would be passed back as a class index.
    for (int i = next_matching_class(area, 0, pattern, c.filter); i != 0 && i != SEL_ERROR;
         i = next_matching_class(area, i, pattern, c.filter)) {
      visited.push_back(i);
    }
    EXPECT_EQ(visited, c.visited);
  }
  std::string pre = "PRE";
  EXPECT_EQ(next_matching_class(area, 0, pre, SEL_FINAL), SEL_ERROR);
}

TEST(ClassSelector, PatternTable) {
  // A star after other characters may stand for nothing, so A* matches A, but a lone star does not
  // match an empty name, and A** does not match A. A question mark needs exactly one character.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"A*", "A", true},      {"A**", "A", false},   {"*", "", false},   {"", "", true},
      {"M?1", "M21", true},   {"M?1", "M1", false},  {"M*", "MF", true}, {"*1", "M21", true},
      {"*2*", "M21", true},   {"*2*", "M2", true},  {"?", "", false},   {"ABC", "ABCD", false},
      {"*2", "M2*", false},   {"A?*", "A", false},
      // Many stars: bounded work, whatever the outcome.
      {"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*Z", "ABCDEFGHI", false},
      {"**********************************************", "ABCDEFGHI", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(match_pattern(c.pattern, c.name), c.match);
  }
}

TEST(ClassSelector, UpperCasingLeavesDoubleByteCharactersIntact) {
  // ヘ is 0x83 0x77: its trail byte is a "w", which a byte-wise conversion would change.
  const std::string katakana = platform::to_sjis("ヘ");
  // Guards the test itself: 0x77 is the code of a lower-case w, and without such a trail byte the
  // check below would prove nothing.
  ASSERT_EQ(static_cast<unsigned char>(katakana[1]), 0x77);
  std::string text = "m" + katakana + "x";
  platform::to_upper_ascii(text);
  EXPECT_EQ(text, "M" + katakana + "X");

  // A class named with it is found by the same name typed in lower case.
  Event event;
  set_class_name(event.cls(1), "M" + katakana);
  std::string typed = "m" + katakana;
  EXPECT_EQ(lookup_class(event.class_area, typed, SEL_ANY), 1);
}

}  // namespace
}  // namespace pivex
