#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/sjis_text.h"
#include "support/console_double.h"

namespace pivex {
namespace {

using platform::to_sjis;

TEST(MessageLine, ShowErrorWritesTheExactSequence) {
  testing::TestConsole t;
  t.console.show_error(E_KEY);
  const std::string expected = "\033[45m" "\033[22;13H" "\033[K" "\033[22;13H" + to_sjis("　エラー　：　") +
                               "\033[45m" "\a" + to_sjis("そのキーは使えません") + "\033[0m";
  EXPECT_EQ(t.output(), expected);
  const auto s = t.screen();
  EXPECT_EQ(s.row_utf8(22), "            　エラー　：　そのキーは使えません");
  EXPECT_EQ(s.attribute(22, 13), 45);
  EXPECT_EQ(s.attribute(22, 80), 45);  // the erased rest of the row is in the message attribute
  EXPECT_EQ(s.bells(), 1);
}

}  // namespace
}  // namespace pivex
