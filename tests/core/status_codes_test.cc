/*
 * Pins message texts as raw Shift-JIS bytes, the filling of %s by format_message, the internal
 * error text for codes without a message, and the mapping done by reportable.
 */
#include "core/status_codes.h"

#include <gtest/gtest.h>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

TEST(StatusCodes, MessagesAreShiftJisBytes) {
  // そのキーは使えません
  EXPECT_EQ(message_text(E_KEY),
            "\x82\xbb\x82\xcc\x83\x4c\x81\x5b\x82\xcd\x8e\x67\x82\xa6\x82\xdc\x82\xb9\x82\xf1");
  // The entry-file message keeps its two spaces before %s.
  EXPECT_EQ(format_message(E_NO_ENTRY_FILE, "ENTRY.IN"),
            platform::to_sjis("参加者データファイルが有りません  ENTRY.IN\n"));
  EXPECT_EQ(format_message(E_CLASS_FORMAT, "X21,9"), platform::to_sjis("クラスデータ書式エラー X21,9\n"));
  // A message without a placeholder drops the argument.
  EXPECT_EQ(format_message(E_KEY, "ignored"), message_text(E_KEY));
}

TEST(StatusCodes, OtherValuesShowTheInternalError) {
  const std::string internal = platform::to_sjis("内部エラー　　");
  for (StatusCode code : {StatusCode{0x4000}, StatusCode{0x4027}, ST_END}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(message_text(code), internal);
  }
  EXPECT_EQ(format_message(0x4027), internal + " : 4027");
  EXPECT_EQ(format_message(0x1ABC), internal + " : 1ABC");
}

// Real error codes pass through; an outcome such as ST_YES or an unknown value becomes E_KEY, so
// the operator gets a proper message.
TEST(StatusCodes, ReportableMapsUnhandledValuesToKeyError) {
  EXPECT_EQ(reportable(E_WRITE), E_WRITE);
  EXPECT_EQ(reportable(ST_YES), E_KEY);
  EXPECT_EQ(reportable(0x169), E_KEY);
}

}  // namespace
}  // namespace pivex
