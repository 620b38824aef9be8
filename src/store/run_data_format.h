// Byte layout of the run data file: explicit little-endian encoding of the
// class area (40 records of 34 bytes), the 114-byte EntryRecord and its two
// 10-byte StageResults. The map of the file is in store/FORMAT.md.
//
//   file offset 0               class area, 1360 bytes
//   file offset 1360 + 114 * i  EntryRecord of slot i (record 0 a zero placeholder)
//
// decode(encode(x)) == x for every value; encode(decode(b)) == b for every
// image whose reserved bytes are 0 (the header bytes other than the keyword
// and base hour, and byte 69 of a record).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/event.h"

namespace pivex {

inline constexpr int STAGE_RESULT_SIZE = 10;

// EventHeader (class record 0).
inline constexpr int HEADER_MAGIC = 0;
inline constexpr int HEADER_BASE_HOUR = 22;

// ClassRecord offsets.
inline constexpr int CLASS_NAME = 0;
inline constexpr int CLASS_NEXT = 10;
inline constexpr int CLASS_FLAGS = 11;
inline constexpr int CLASS_STARTER_COUNT = 12;
inline constexpr int CLASS_AWARD_PLACES = 14;
inline constexpr int CLASS_PRIZE_PLACES = 16;
inline constexpr int CLASS_TIME_LIMIT = 18;
inline constexpr int CLASS_QUALIFY_PLACES = 20;
inline constexpr int CLASS_START_TIME = 22;
inline constexpr int CLASS_ADVANCE_ORDER = 24;
inline constexpr int CLASS_LIST_HEAD = 26;
inline constexpr int CLASS_LATEST_START = 28;
inline constexpr int CLASS_RANKED_COUNT = 30;
inline constexpr int CLASS_FIRST_BIB = 32;

// EntryRecord offsets.
inline constexpr int RECORD_SLOT_INDEX = 0;
inline constexpr int RECORD_ENTRY_NUMBER = 2;
inline constexpr int RECORD_NAME = 4;
inline constexpr int RECORD_READING = 22;
inline constexpr int RECORD_STAGE = 48;  // stage k at 48 + 10 * k
inline constexpr int RECORD_AGE = 68;
inline constexpr int RECORD_RESERVED = 69;
inline constexpr int RECORD_CLUB = 70;
inline constexpr int RECORD_PREFECTURE = 96;

// StageResult offsets.
inline constexpr int STAGE_CLASS_INDEX = 0;
inline constexpr int STAGE_STATUS = 1;
inline constexpr int STAGE_START = 2;
inline constexpr int STAGE_FINISH = 4;
inline constexpr int STAGE_ELAPSED = 6;
inline constexpr int STAGE_PLACE = 8;

using ClassAreaBytes = std::array<std::uint8_t, CLASS_AREA_SIZE>;
using EntryRecordBytes = std::array<std::uint8_t, ENTRY_RECORD_SIZE>;
using StageResultBytes = std::array<std::uint8_t, STAGE_RESULT_SIZE>;

/// File offset of the record of slot `slot` (32-bit, as the file allows).
constexpr std::uint32_t entry_record_offset(int slot) {
  return static_cast<std::uint32_t>(CLASS_AREA_SIZE) +
         static_cast<std::uint32_t>(ENTRY_RECORD_SIZE) * static_cast<std::uint32_t>(slot);
}

ClassAreaBytes encode_class_area(const ClassArea& area);
void decode_class_area(const ClassAreaBytes& bytes, ClassArea& area);

/// One class record (records 1..39) at `out` (34 bytes).
void encode_class_record(const ClassRecord& record, std::uint8_t* out);
void decode_class_record(const std::uint8_t* in, ClassRecord& record);

EntryRecordBytes encode_entry_record(const EntryRecord& record);
void decode_entry_record(const EntryRecordBytes& bytes, EntryRecord& record);

StageResultBytes encode_stage_result(const StageResult& stage);
StageResult decode_stage_result(const std::uint8_t* in);

/// Offset inside an entry record of field `field` (STAGE_STATUS, ...) of the
/// StageResult of stage `stage`.
constexpr std::size_t stage_field_offset(int stage, int field) {
  return static_cast<std::size_t>(RECORD_STAGE) + static_cast<std::size_t>(STAGE_RESULT_SIZE) *
                                                      static_cast<std::size_t>(stage) +
         static_cast<std::size_t>(field);
}

/// The place and status of one stage as a record holds them: what a
/// ranking changes in a record, and all it changes.
struct StagePlace {
  std::uint8_t status = 0;
  std::uint16_t place = 0;
};

/// Reads and writes the status and place of stage `stage` in the record
/// image at `record` (114 bytes); every other byte is left as it is.
StagePlace read_stage_place(const std::uint8_t* record, int stage);
void write_stage_place(std::uint8_t* record, int stage, StagePlace value);

}  // namespace pivex
