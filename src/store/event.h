// The event in memory: class area, entry table, counters and the one record
// buffer. One `Event` object holds the whole event of a run; each run and each
// test creates its own. Byte layouts of the run data file are encoded and
// decoded explicitly by store/run_data_format.* — these structs are the
// in-memory form only and are never copied to or from the file as raw bytes.
#pragma once

#include <array>
#include <cstdint>

#include "timeutil/time_value.h"

namespace pivex {

// ---- capacities and indices -------------------------------------------------

inline constexpr int MAX_CLASSES = 38;        // class indices 1..38
inline constexpr int CLASS_RECORDS = 40;      // record 0 header, 39 end mark only
inline constexpr int CLASS_RECORD_SIZE = 34;  // bytes per class record in the file
inline constexpr int CLASS_AREA_SIZE = CLASS_RECORDS * CLASS_RECORD_SIZE;  // 1360

inline constexpr int MAX_ENTRIES = 1198;      // entry slots 1..1198
inline constexpr int LIST_HEAD = 0;           // head of every ordered list
inline constexpr int END_SLOT = 1199;         // holds the end mark when 1198 is used
inline constexpr int TAIL_BASE = 1200;        // tail sentinel of class n is 1200 + n
inline constexpr int SLOT_COUNT = 1240;

inline constexpr int STAGE_PRE = 0;           // 予選
inline constexpr int STAGE_FINAL = 1;         // 決勝
inline constexpr int STAGES = 2;

/// True for a real class index (1..38); false for 0, the deleted mark, the
/// next-class codes and every class-selector code.
constexpr bool is_class_index(unsigned value) { return value >= 1 && value <= MAX_CLASSES; }

inline constexpr std::uint16_t ENTRY_END = 0;        // entry_number of the end of the entries
inline constexpr std::uint16_t ENTRY_DELETED = 0xFFFF;
inline constexpr std::uint8_t CLASS_INDEX_DELETED = 0xFE;

// ---- class records ----------------------------------------------------------

inline constexpr std::uint8_t CLASS_COMPLETE = 0x01;
inline constexpr std::uint8_t CLASS_OUT_OF_LIMIT = 0x10;
inline constexpr std::uint8_t CLASS_FINAL = 0x40;
inline constexpr std::uint8_t CLASS_PLACEHOLDER = 0x80;

inline constexpr std::uint8_t NEXT_NONE = 0xFA;
inline constexpr std::uint8_t NEXT_ALL = 0xFB;

inline constexpr std::uint8_t CLASS_NAME_END = 0x00;   // first byte: end of the class table
inline constexpr std::uint8_t CLASS_NAME_FREE = 0xFF;  // first byte: free record

inline constexpr int CLASS_NAME_SIZE = 10;  // 9 bytes and NUL
inline constexpr int MAGIC_SIZE = 10;       // 9 characters and NUL

/// Record 0 of the class area.
struct EventHeader {
  std::array<std::uint8_t, MAGIC_SIZE> magic{};  // run data keyword, NUL-terminated
  std::uint16_t base_hour = 0;                   // clock hour of TimeValue 0 (file offset 22)
};

/// Records 1..38 of the class area (file offsets in comments).
struct ClassRecord {
  std::array<std::uint8_t, CLASS_NAME_SIZE> name{};  //  0: upper case, NUL-terminated
  std::uint8_t next_class = 0;        // 10: class index, NEXT_NONE or NEXT_ALL
  std::uint8_t flags = 0;             // 11: CLASS_* flags
  std::uint16_t starter_count = 0;    // 12: entries with a real start time
  std::uint16_t award_places = 0;     // 14: final: places honoured (表彰)
  std::uint16_t prize_places = 0;     // 16: final: prize places (入賞)
  std::uint16_t time_limit = 0;       // 18: seconds; results above it are not ranked
  std::uint16_t qualify_places = 0;   // 20: final: last qualifying place; pre: work field
  std::uint16_t start_time = 0;       // 22: final: first start; pre: work field
  std::uint16_t advance_order = 0;    // 24: pre: 決勝進出順序; final: start_interval
  std::uint16_t list_head = 0;        // 26: first slot of the last ordered list
  std::uint16_t latest_start = 0;     // 28: largest start among entries still out
  std::uint16_t ranked_count = 0;     // 30: entries placed by the last ranking
  std::uint16_t first_bib = 0;        // 32: final: first bib number, 0 = none

  /// The final-class meaning of offset 24: seconds between starts, 0 = mass start.
  std::uint16_t& start_interval() { return advance_order; }
  std::uint16_t start_interval() const { return advance_order; }

  bool is_final() const { return (flags & CLASS_FINAL) != 0; }
  bool is_end() const { return name[0] == CLASS_NAME_END; }
  bool is_free() const { return name[0] == CLASS_NAME_FREE; }
};

/// The stage a class belongs to: STAGE_FINAL for a final class, else STAGE_PRE.
inline int class_stage(const ClassRecord& record) { return record.is_final() ? STAGE_FINAL : STAGE_PRE; }

/// The first 1360 bytes of the run data file. `classes[0]` is the place of
/// record 0 (the header, kept in `header`) and is never a class; classes are
/// `classes[1..38]`; `classes[39]` only ever holds the end mark.
struct ClassArea {
  EventHeader header;
  std::array<ClassRecord, CLASS_RECORDS> classes{};
};

// ---- entries ----------------------------------------------------------------

inline constexpr std::uint8_t STATUS_RECORDED = 0x01;
inline constexpr std::uint8_t STATUS_DNF = 0x02;
inline constexpr std::uint8_t STATUS_DNS = 0x04;
inline constexpr std::uint8_t STATUS_REFERENCE = 0x08;
inline constexpr std::uint8_t STATUS_DNQ = 0x10;
inline constexpr std::uint8_t STATUS_NO_START = 0x20;
inline constexpr std::uint8_t STATUS_PLACE_FIXED = 0x40;
inline constexpr std::uint8_t STATUS_PENALTY = 0x80;
inline constexpr std::uint8_t STATUS_ANY_RESULT = 0xB7;  // none set: still out
inline constexpr std::uint8_t STATUS_IRREGULAR = 0xBE;   // none set with a result: plain time
inline constexpr std::uint8_t STATUS_TIMELESS = 0xB6;
inline constexpr std::uint8_t STATUS_SENTINEL = 0x20;    // status of LIST_HEAD and tail sentinels

/// In-memory summary of one entry, plus the links of the ordered lists.
struct EntrySlot {
  std::uint16_t entry_number = 0;  // 0 = end of entries, 0xFFFF = deleted
  std::uint16_t prev = 0;
  std::uint16_t next = 0;
  std::array<TimeValue, STAGES> start{};
  std::array<TimeValue, STAGES> finish{};
  std::array<TimeValue, STAGES> elapsed{};
  std::array<std::uint16_t, STAGES> place{};
  std::array<std::uint8_t, STAGES> class_index{};
  std::array<std::uint8_t, STAGES> status{};
};

/// Per-stage half of an entry record (10 bytes in the file).
struct StageResult {
  std::uint8_t class_index = 0;
  std::uint8_t status = 0;
  TimeValue start = 0;
  TimeValue finish = 0;
  TimeValue elapsed = 0;
  std::uint16_t place = 0;
};

inline constexpr int ENTRY_RECORD_SIZE = 114;
// Field widths as stored in the record (text and terminating NUL).
inline constexpr int NAME_SIZE = 18;        // 名前
inline constexpr int READING_SIZE = 26;     // ふりがな
inline constexpr int CLUB_SIZE = 26;        // 所属
inline constexpr int PREFECTURE_SIZE = 18;  // 県名

/// The full participant record of the run data file (layout in
/// store/run_data_format.h). Texts are Shift-JIS and NUL-terminated.
struct EntryRecord {
  std::uint16_t slot_index = 0;
  std::uint16_t entry_number = 0;
  std::array<char, NAME_SIZE> name{};
  std::array<char, READING_SIZE> reading{};
  std::array<StageResult, STAGES> stage{};
  std::uint8_t age = 0;                  // years; the byte after it is reserved (0)
  std::array<char, CLUB_SIZE> club{};
  std::array<char, PREFECTURE_SIZE> prefecture{};
};

struct EventCounters {
  TimeValue latest_finish = 0;            // 処理済
  std::uint16_t last_entry_number = 0;    // 処理エントリ, 0 = none yet
  std::array<std::uint16_t, STAGES> starters{};
  std::array<std::uint16_t, STAGES> remaining{};
  std::array<std::uint16_t, STAGES> absent{};
};

/// The whole event of one run.
struct Event {
  ClassArea class_area;
  std::array<EntrySlot, SLOT_COUNT> slots{};
  EventCounters counters;
  EntryRecord current_record;

  ClassRecord& cls(int index) { return class_area.classes[static_cast<std::size_t>(index)]; }
  const ClassRecord& cls(int index) const { return class_area.classes[static_cast<std::size_t>(index)]; }
  EntrySlot& slot(int index) { return slots[static_cast<std::size_t>(index)]; }
  const EntrySlot& slot(int index) const { return slots[static_cast<std::size_t>(index)]; }
  std::uint16_t base_hour() const { return class_area.header.base_hour; }
};

}  // namespace pivex
