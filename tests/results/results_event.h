// A small event for the results tests, built directly from class records and
// entry records: the records are written as a run data file in memory and
// loaded through the store, so slots and counters are what the loader makes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/memory_file_system.h"
#include "store/event.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "store/run_data_format.h"
#include "entries/startup_dialogue.h"

namespace pivex::results_test {

/// Clock time h:m:s with the default base hour 8.
constexpr TimeValue at(int h, int m, int s = 0) {
  return static_cast<TimeValue>((h - 8) * 3600 + m * 60 + s);
}
constexpr TimeValue mins(int m, int s = 0) { return static_cast<TimeValue>(m * 60 + s); }

/// A stage with a plain result.
inline StageResult finished(int cls, TimeValue start, TimeValue elapsed) {
  return {static_cast<std::uint8_t>(cls), STATUS_RECORDED, start,
          static_cast<TimeValue>(start + elapsed), elapsed, 0};
}
/// A stage still out.
inline StageResult out(int cls, TimeValue start) {
  return {static_cast<std::uint8_t>(cls), 0, start, 0, 0, 0};
}
/// A stage whose result is a mark (DNF, DNS, DNQ, penalty) or a reference result.
inline StageResult marked(int cls, TimeValue start, std::uint8_t status, TimeValue mark) {
  return {static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(STATUS_RECORDED | status),
          start, mark, mark, 0};
}
/// The final stage of an entry not yet given a final.
inline StageResult no_final() { return {0, 0, MARK_FINAL_OPEN, 0, 0, 0}; }

struct ClassSetup {
  std::string name;
  bool final = false;
  std::uint8_t next = NEXT_NONE;
  std::uint16_t time_limit = 0xEFFF;
  std::uint16_t qualify_places = 0;
  std::uint16_t start_time = 0;
  std::uint16_t order_or_interval = 0;  // advance_order, or start_interval of a final
};

class ResultsEvent {
 public:
  ResultsEvent() {
    settings.quiet_mode = true;
    clear_event_data(event);
  }

  /// Adds a class record; returns its index.
  int add_class(const ClassSetup& setup) {
    const int index = ++classes_;
    ClassRecord& c = event.cls(index);
    set_class_name(c, setup.name);
    c.next_class = setup.next;
    c.flags = setup.final ? CLASS_FINAL : 0;
    c.time_limit = setup.time_limit;
    c.qualify_places = setup.qualify_places;
    c.start_time = setup.start_time;
    c.advance_order = setup.order_or_interval;
    return index;
  }

  /// Adds an entry; returns its slot index.
  int add_entry(std::uint16_t number, StageResult pre, StageResult fin = no_final()) {
    EntryRecord r;
    r.slot_index = static_cast<std::uint16_t>(records_.size() + 1);
    r.entry_number = number;
    const std::string name = "E" + std::to_string(number);
    std::copy(name.begin(), name.end(), r.name.begin());
    r.stage[0] = pre;
    r.stage[1] = fin;
    records_.push_back(r);
    return r.slot_index;
  }

  /// Writes the file and loads it; the loader fills slots and counters.
  void open() {
    std::string image;
    const ClassAreaBytes area = encode_class_area(event.class_area);
    image.append(area.begin(), area.end());
    image.append(ENTRY_RECORD_SIZE, '\0');
    for (const EntryRecord& r : records_) {
      const EntryRecordBytes bytes = encode_entry_record(r);
      image.append(bytes.begin(), bytes.end());
    }
    files.set(settings.run_data_name, image);
    run_data = std::make_unique<RunDataFile>(event, settings, files, output);
    ASSERT_EQ(open_run_data(*run_data, event, settings, files, output), 0) << output.text;
  }

  /// The record of `slot` as the file holds it now.
  EntryRecord record(int slot) const {
    const std::string image = files.contents(settings.run_data_name);
    EntryRecordBytes bytes{};
    const std::size_t offset = entry_record_offset(slot);
    EXPECT_GE(image.size(), offset + bytes.size());
    if (image.size() >= offset + bytes.size()) {
      std::copy_n(image.begin() + static_cast<long>(offset), bytes.size(), bytes.begin());
    }
    EntryRecord r;
    decode_entry_record(bytes, r);
    return r;
  }

  /// The event a later start would load from the file as it is now (after
  /// the class area is written): the recount every counter must equal.
  std::unique_ptr<Event> recount() {
    EXPECT_EQ(run_data->write_class_area(), ST_OK);
    platform::MemoryFileSystem copy;
    copy.set(settings.run_data_name, files.contents(settings.run_data_name));
    CapturedStartupOutput quiet;
    auto loaded = std::make_unique<Event>();
    clear_event_data(*loaded);
    RunDataFile file(*loaded, settings, copy, quiet);
    EXPECT_EQ(open_run_data(file, *loaded, settings, copy, quiet), 0) << quiet.text;
    return loaded;
  }

  /// The slot of entry `number`.
  int slot_of(std::uint16_t number) const { return find_slot(event, number); }

  platform::MemoryFileSystem files;
  Settings settings;
  CapturedStartupOutput output;
  Event event;
  std::unique_ptr<RunDataFile> run_data;

 private:
  int classes_ = 0;
  std::vector<EntryRecord> records_;
};

/// Every counter equals the recount: both stages' starters, remaining and
/// absent, and each class's starter_count and latest_start.
inline void expect_counters_match(const Event& event, const Event& recounted) {
  for (int k = 0; k < STAGES; ++k) {
    SCOPED_TRACE("stage " + std::to_string(k));
    EXPECT_EQ(event.counters.starters[k], recounted.counters.starters[k]);
    EXPECT_EQ(event.counters.remaining[k], recounted.counters.remaining[k]);
    EXPECT_EQ(event.counters.absent[k], recounted.counters.absent[k]);
  }
  for (int c = 1; c <= MAX_CLASSES && !event.cls(c).is_end(); ++c) {
    SCOPED_TRACE("class " + std::to_string(c));
    EXPECT_EQ(event.cls(c).starter_count, recounted.cls(c).starter_count);
    EXPECT_EQ(event.cls(c).latest_start, recounted.cls(c).latest_start);
  }
}

}  // namespace pivex::results_test
