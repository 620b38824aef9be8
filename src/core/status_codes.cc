#include "core/status_codes.h"

#include <array>
#include <cstdio>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

// Message texts indexed by code - 0x4000 (index 0 is unused).
constexpr std::array<const char*, 0x27> kMessagesUtf8 = {
    "",
    "プログラムの誤りです。",
    "実行不能エラー",
    "まだ、使えません",
    "引数の指定に誤りがあります",
    "そのキーは使えません",
    "時間の指定がありません",
    "時間の指定が違います",
    "入力時間が大き過ぎます",
    "時間の範囲が正しくありません",
    "プリンタが印字可能でありません",
    "指定コードはありません",
    "スタート前の時間です",
    "書込みファイルのエラー",
    "指定のクラスがありません",
    "決勝スタート時刻が未確定です",
    "指定範囲を越えています",
    "クラスの指定が正しくありません",
    "スタート時刻の指定がありません",
    "ファイル名の指定がありません",
    "文字列の指定がありません",
    "クラスデータ数が多すぎます",
    "エントリデータがありません",
    "エントリデータ数が多すぎます",
    "既に処理済みエントリです",
    "指定コードが重複しています",
    "クラスデータ書式エラー %s\n",
    "クラスデータファイルが有りません %s\n",
    "参加者データ書式エラー %s\n",
    "参加者データファイルが有りません  %s\n",
    "データファイルが正しくありません : %s\n",
    "予選クラスではありません",
    "決勝クラスではありません",
    "クラスデータが正しくありません %s\n",
    "エントリ番号が正しくありません",
    "\t予選クラス %s は重複しています\n",
    "\t決勝クラス %s は重複しています\n",
    "クラス名は PRE(予選)または FINAL(決勝)で",
    "クラスオプション指定エラー %s\n",
};

struct MessageTable {
  std::array<std::string, 0x27> texts;
  std::string internal_error;
  MessageTable() {
    for (std::size_t i = 0; i < kMessagesUtf8.size(); ++i) texts[i] = platform::to_sjis(kMessagesUtf8[i]);
    internal_error = platform::to_sjis("内部エラー　　");
  }
};

const MessageTable& messages() {
  static const MessageTable table;
  return table;
}

}  // namespace

const std::string& message_text(StatusCode code) {
  if (!is_error_code(code)) return messages().internal_error;
  return messages().texts[code - 0x4000];
}

std::string format_message(StatusCode code, std::string_view argument) {
  const std::string& text = message_text(code);
  if (!is_error_code(code)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " : %X", static_cast<unsigned>(code));
    return text + hex;
  }
  std::string out;
  const auto at = text.find("%s");
  if (at == std::string::npos) return text;
  out.append(text, 0, at);
  out.append(argument);
  out.append(text, at + 2, std::string::npos);
  return out;
}

}  // namespace pivex
