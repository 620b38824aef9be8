#include "store/run_data_check.h"

#include <cstdio>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

std::string hex_byte(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v & 0xFFU);
  return text;
}

bool possible_next_class(std::uint8_t next) {
  return next <= MAX_CLASSES || next == NEXT_NONE || next == NEXT_ALL;
}

bool possible_class_index(std::uint8_t index) {
  return index <= MAX_CLASSES || index == CLASS_INDEX_DELETED || index == CLASS_NAME_FREE;
}

}  // namespace

std::string class_area_problem(const ClassArea& area) {
  static const std::string kBaseHour = platform::to_sjis("基準時刻 ");
  static const std::string kHour = platform::to_sjis(" 時はありえません");
  static const std::string kClass = platform::to_sjis("クラスレコード ");
  static const std::string kNext = platform::to_sjis(" の次クラス ");
  static const std::string kImpossible = platform::to_sjis(" はありえません");
  if (area.header.base_hour > 23) return kBaseHour + std::to_string(area.header.base_hour) + kHour;
  for (int i = 1; i <= MAX_CLASSES; ++i) {
    const ClassRecord& c = area.classes[static_cast<std::size_t>(i)];
    if (c.is_end()) break;
    if (c.is_free()) continue;
    if (!possible_next_class(c.next_class)) {
      return kClass + std::to_string(i) + kNext + hex_byte(c.next_class) + kImpossible;
    }
  }
  return {};
}

std::string entry_record_problem(const EntryRecordBytes& bytes) {
  static const std::string kStage[STAGES] = {platform::to_sjis("予選"), platform::to_sjis("決勝")};
  static const std::string kClassIndex = platform::to_sjis("のクラス番号 ");
  static const std::string kReserved = platform::to_sjis("予約バイト ");
  static const std::string kImpossible = platform::to_sjis(" はありえません");
  EntryRecord record;
  decode_entry_record(bytes, record);
  if (record.entry_number == ENTRY_END || record.entry_number == ENTRY_DELETED) return {};
  if (bytes[RECORD_RESERVED] != 0) return kReserved + hex_byte(bytes[RECORD_RESERVED]) + kImpossible;
  for (int k = 0; k < STAGES; ++k) {
    const std::uint8_t index = record.stage[static_cast<std::size_t>(k)].class_index;
    if (!possible_class_index(index)) return kStage[k] + kClassIndex + hex_byte(index) + kImpossible;
  }
  return {};
}

std::string ignored_record_line(int slot, const std::string& problem) {
  static const std::string kLeftOut = platform::to_sjis(" を読み込みません : ");
  return " Rec " + std::to_string(slot) + kLeftOut + problem + "\n";
}

std::string cut_record_line(int slot, long long bytes) {
  static const std::string kCut = platform::to_sjis(" は途中で切れています (");
  static const std::string kLeftOut = platform::to_sjis(" バイト) 読み込みません\n");
  return " Rec " + std::to_string(slot) + kCut + std::to_string(bytes) + kLeftOut;
}

}  // namespace pivex
