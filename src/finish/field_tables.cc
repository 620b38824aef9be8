// The field tables of the finish-time entry screen and its status panel.
#include <array>
#include <string>

#include "console/screen_label.h"
#include "finish/data_entry_screen.h"
#include "finish/result_status.h"
#include "platform/sjis_text.h"

namespace pivex {

namespace {

// Takes the caption before its position so that table rows read in screen order, then puts the
// values into the descriptor's own member order; swapping two of the numeric arguments would still
// compile.
FieldDescriptor field(std::int16_t id, const std::string& caption, std::int16_t caption_column,
                      std::int16_t caption_row, std::int16_t width, std::int16_t field_column,
                      std::int16_t field_row) {
  return FieldDescriptor{id, caption_column, caption_row, caption, width, field_column, field_row};
}

}  // namespace

// The span points into a function-local static, built on the first call and valid until the
// program ends. The caption strings are declared before the table because its rows are built from
// them.
std::span<const FieldDescriptor> entry_field_table() {
  static const std::string kCode = platform::to_sjis("エントリ番号");
  static const std::string kClass = platform::to_sjis("クラス");
  static const std::string kName = platform::to_sjis("名前");
  static const std::string kClub = platform::to_sjis("所属");
  static const std::string kFinish = platform::to_sjis("ゴール時刻");
  static const std::string kStart = platform::to_sjis("スタート時刻");
  static const std::string kElapsed = platform::to_sjis("所要時間");
  // The size counts seven fields plus the blank first and last rows; a new field needs it raised.
  static const std::array<FieldDescriptor, 9> kTable = {
      FieldDescriptor{},
      field(0x0601, kCode, 10, 6, 7, 24, 6),
      field(0x0602, kClass, 40, 6, 18, 48, 6),
      field(0x0603, kName, 10, 8, 16, 18, 8),
      field(0x0604, kClub, 40, 8, 24, 46, 8),
      field(0x0605, kFinish, 10, 11, 10, 26, 11),
      field(0x0606, kStart, 10, 13, 10, 26, 13),
      field(0x0607, kElapsed, 10, 16, 24, 22, 16),
      FieldDescriptor{},
  };
  return kTable;
}

const FieldDescriptor& entry_field(std::uint16_t id) {
  // Starts past the blank first row, whose id 0 would end the search at once. For 0x0603 the loop
  // passes two rows and stops at the name field.
  const FieldDescriptor* row = entry_field_table().data() + 1;
  while (row->id != 0 && row->id != static_cast<std::int16_t>(id)) ++row;
  // An id outside the table, 0x0608 for example, yields the blank end row, not an error.
  return *row;
}

std::span<const FieldDescriptor> status_field_table() {
  static const std::string kPenalty = platform::to_sjis(" ペナルティ ");
  static const std::string kDnf = platform::to_sjis(" 棄権 (DNF) ");
  static const std::string kDns = platform::to_sjis(" 欠席 (DNS) ");
  static const std::string kDnq = platform::to_sjis(" 失格 (DNQ) ");
  static const std::string kReference = platform::to_sjis(" 参考記録   ");
  static const std::string kCancel = platform::to_sjis(" 取消し  ");
  // Only the penalty row has an input field: its caption fills columns 48 to 59 and the field
  // starts at 60. The others are captions alone, with width and field position 0. Ids carry on
  // from the entry table, so none occurs in both.
  static const std::array<FieldDescriptor, 8> kTable = {
      FieldDescriptor{},
      field(0x0608, kPenalty, 48, 10, 6, 60, 10),
      field(0x0609, kDnf, 48, 11, 0, 0, 0),
      field(0x060a, kDns, 48, 12, 0, 0, 0),
      field(0x060b, kDnq, 48, 13, 0, 0, 0),
      field(0x060c, kReference, 48, 14, 0, 0, 0),
      field(0x060d, kCancel, 48, 16, 0, 0, 0),
      FieldDescriptor{},
  };
  return kTable;
}

}  // namespace pivex
