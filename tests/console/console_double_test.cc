// The console double and the key-script notation the screen tests rely on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"

namespace pivex {
namespace {

TEST(KeyScript, NamesAndCharacters) {
  testing::TestConsole t;
  t.keys("a山<lt><sp><c-e><x82><xa0><f10><sf1>");
  const KeyCode expected[] = {'a', 0x8E52, '<', ' ', 0x05, KEY_INVALID, 0xA0, KEY_F10};
  for (KeyCode k : expected) EXPECT_EQ(t.console.read_key(), k);
  // Shift+F1 keeps the definition it had: ESC and a capital, not a key here.
  EXPECT_EQ(t.console.read_key(), KEY_INVALID);
  EXPECT_TRUE(t.io.all_keys_used());
}

TEST(KeyScript, UnknownNameFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(testing::parse_key_script("<nosuchkey>"), "unknown key <nosuchkey>");
  EXPECT_NONFATAL_FAILURE(testing::parse_key_script("ab<cr"), "without '>'");
}

TEST(ConsoleDouble, RunningOutOfKeysFailsInsteadOfHanging) {
  testing::TestConsole t;
  t.keys("y");
  EXPECT_EQ(t.console.read_key(), 'y');
  EXPECT_THROW(t.console.read_key(), testing::KeyScriptExhausted);
}

}  // namespace
}  // namespace pivex
