/*
 * Compares the whole error message table with its expected wording, then checks argument filling
 * and the predicates that tell error codes from outcome codes. Expected texts are written in UTF-8
 * and converted to Shift-JIS before comparison, since that is what the message functions return.
 */
#include <gtest/gtest.h>

#include "core/status_codes.h"
#include "platform/sjis_text.h"

namespace pivex {
namespace {

// Every error code with its message as the operator sees it.
TEST(StatusMessages, EveryErrorCodeHasItsText) {
  struct Case {
    StatusCode code;
    const char* utf8;
  } cases[] = {
      {E_PROGRAM, "プログラムの誤りです。"},
      {E_FATAL, "実行不能エラー"},
      {E_NOT_YET, "まだ、使えません"},
      {E_ARGUMENT, "引数の指定に誤りがあります"},
      {E_KEY, "そのキーは使えません"},
      {E_NO_TIME, "時間の指定がありません"},
      {E_BAD_TIME, "時間の指定が違います"},
      {E_TIME_TOO_LARGE, "入力時間が大き過ぎます"},
      {E_TIME_RANGE, "時間の範囲が正しくありません"},
      {E_PRINTER, "プリンタが印字可能でありません"},
      {E_NO_SUCH_CODE, "指定コードはありません"},
      {E_BEFORE_START, "スタート前の時間です"},
      {E_WRITE, "書込みファイルのエラー"},
      {E_NO_SUCH_CLASS, "指定のクラスがありません"},
      {E_FINAL_START_OPEN, "決勝スタート時刻が未確定です"},
      {E_OUT_OF_RANGE, "指定範囲を越えています"},
      {E_BAD_CLASS, "クラスの指定が正しくありません"},
      {E_NO_START_TIME, "スタート時刻の指定がありません"},
      {E_NO_FILE_NAME, "ファイル名の指定がありません"},
      {E_NO_STRING, "文字列の指定がありません"},
      {E_TOO_MANY_CLASSES, "クラスデータ数が多すぎます"},
      {E_NO_ENTRIES, "エントリデータがありません"},
      {E_TOO_MANY_ENTRIES, "エントリデータ数が多すぎます"},
      {E_ALREADY_DONE, "既に処理済みエントリです"},
      {E_DUPLICATE_CODE, "指定コードが重複しています"},
      {E_CLASS_FORMAT, "クラスデータ書式エラー %s\n"},
      {E_NO_CLASS_FILE, "クラスデータファイルが有りません %s\n"},
      {E_ENTRY_FORMAT, "参加者データ書式エラー %s\n"},
      {E_NO_ENTRY_FILE, "参加者データファイルが有りません  %s\n"},
      {E_BAD_DATA_FILE, "データファイルが正しくありません : %s\n"},
      {E_NOT_PRELIM, "予選クラスではありません"},
      {E_NOT_FINAL, "決勝クラスではありません"},
      {E_BAD_CLASS_DATA, "クラスデータが正しくありません %s\n"},
      {E_BAD_ENTRY_NUMBER, "エントリ番号が正しくありません"},
      {E_DUP_PRELIM, "\t予選クラス %s は重複しています\n"},
      {E_DUP_FINAL, "\t決勝クラス %s は重複しています\n"},
      {E_CLASS_KIND, "クラス名は PRE(予選)または FINAL(決勝)で"},
      {E_CLASS_OPTION, "クラスオプション指定エラー %s\n"},
  };
  // Breaks the build when the error range grows without a new row here. It relies on the codes
  // from E_FIRST to E_LAST being consecutive.
  static_assert(sizeof cases / sizeof cases[0] == E_LAST - E_FIRST + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // message_text returns the raw text, so %s and the line break are still in it.
    EXPECT_EQ(message_text(c.code), platform::to_sjis(c.utf8));
    EXPECT_TRUE(is_error_code(c.code));
  }
}

// An empty argument leaves the blank before the placeholder in place, and a text without a
// placeholder, as for E_NO_TIME, ignores "9:00".
TEST(StatusMessages, ArgumentFillsThePlaceholder) {
  struct Case {
    StatusCode code;
    const char* argument;
    const char* utf8;
  } cases[] = {
      {E_DUP_PRELIM, "M21A", "\t予選クラス M21A は重複しています\n"},
      {E_BAD_DATA_FILE, "PIVEX102", "データファイルが正しくありません : PIVEX102\n"},
      {E_BAD_CLASS_DATA, "1000", "クラスデータが正しくありません 1000\n"},
      {E_CLASS_OPTION, "", "クラスオプション指定エラー \n"},
      {E_NO_TIME, "9:00", "時間の指定がありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(format_message(c.code, c.argument), platform::to_sjis(c.utf8));
  }
}

// ST_OK is not an outcome code and has no message of its own, so formatting it gives the internal
// error text with its hex value unpadded, "0".
TEST(StatusMessages, CodeRanges) {
  EXPECT_FALSE(is_error_code(0x4000));
  EXPECT_FALSE(is_error_code(0x4027));
  EXPECT_TRUE(is_outcome_code(ST_YES));
  EXPECT_TRUE(is_outcome_code(ST_HELP));
  EXPECT_FALSE(is_outcome_code(0x1012));
  EXPECT_FALSE(is_outcome_code(ST_OK));
  EXPECT_EQ(format_message(ST_OK), platform::to_sjis("内部エラー　　") + " : 0");
}

}  // namespace
}  // namespace pivex
