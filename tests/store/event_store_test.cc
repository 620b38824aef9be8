// The entry table and class area lookups.
#include "store/event_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/event_fixture.h"

namespace pivex {
namespace {

using testing::EventFixture;

TEST(EventStore, ClearSetsHeaderListHeadAndSentinels) {
  auto event = std::make_unique<Event>();
  event->counters.starters[1] = 5;
  event->counters.latest_finish = 99;
  clear_event_data(*event);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(event->class_area.header.magic.data())), "PIVEX103");
  EXPECT_EQ(event->base_hour(), 8);
  EXPECT_EQ(event->counters.starters[1], 0);
  EXPECT_EQ(event->counters.latest_finish, 0);
  for (int n = 0; n < CLASS_RECORDS; ++n) {
    const EntrySlot& tail = event->slot(TAIL_BASE + n);
    for (int k = 0; k < STAGES; ++k) {
      EXPECT_EQ(tail.start[k], MARK_NONE);
      EXPECT_EQ(tail.finish[k], MARK_NONE);
      EXPECT_EQ(tail.status[k], STATUS_SENTINEL);
    }
  }
  EXPECT_EQ(event->slot(LIST_HEAD).status[0], STATUS_SENTINEL);
  EXPECT_EQ(event->slot(LIST_HEAD).start[1], 0);
}

class EntryLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<EventFixture>();
    ASSERT_EQ(fx->create({"@M21,*,1,2:00"}, {"11,A,,M21,9:00", "12,B,,M21,9:01", "13,C,,M21,9:02",
                                              "14,D,,M21,9:03", "15,E,,M21,9:04"}),
              0);
  }
  std::unique_ptr<EventFixture> fx;
};

TEST_F(EntryLookup, FindEntryReadsTheRecordOrReportsItMissing) {
  Event& e = fx->event;
  EXPECT_EQ(find_entry(e, *fx->run_data, 14), ST_FOUND);
  EXPECT_EQ(e.current_record.entry_number, 14);
  EXPECT_EQ(e.current_record.slot_index, 4);
  EXPECT_EQ(find_entry(e, *fx->run_data, 99), E_NO_SUCH_CODE);

  e.current_record.entry_number = 4242;
  EXPECT_EQ(find_entry(e, *fx->run_data, 0), ST_OK);
  EXPECT_EQ(find_entry(e, *fx->run_data, 0xFFFF), ST_OK);
  EXPECT_EQ(e.current_record.entry_number, 4242);  // untouched
}

TEST_F(EntryLookup, NewEntryReusesADeletedSlotAndKeepsTheEnd) {
  Event& e = fx->event;
  e.slot(3).entry_number = ENTRY_DELETED;
  EXPECT_EQ(find_or_add_entry(e, *fx->run_data, 20), ST_NEW);
  EXPECT_EQ(e.current_record.slot_index, 3);
  EXPECT_EQ(e.current_record.entry_number, 20);
  EXPECT_EQ(e.slot(6).entry_number, ENTRY_END);
  EXPECT_EQ(find_entry(e, *fx->run_data, 15), ST_FOUND);
  // A number in use is read, not added.
  EXPECT_EQ(find_or_add_entry(e, *fx->run_data, 12), ST_FOUND);
  EXPECT_EQ(e.current_record.slot_index, 2);
}

TEST_F(EntryLookup, RefusedNumbersAndAFailedRead) {
  Event& e = fx->event;
  EXPECT_EQ(find_or_add_entry(e, *fx->run_data, 0), E_BAD_ENTRY_NUMBER);
  EXPECT_EQ(find_or_add_entry(e, *fx->run_data, 0xFFFF), E_BAD_ENTRY_NUMBER);
  fx->files.fail_read_after(0);
  EXPECT_EQ(find_entry(e, *fx->run_data, 12), E_NO_SUCH_CODE);
  EXPECT_EQ(find_entry(e, *fx->run_data, 12), ST_FOUND);  // the fault fired once
}

TEST(EventStore, TableFullAfter1198Entries) {
  auto fx = std::make_unique<EventFixture>();
  ASSERT_EQ(fx->create({"@M21,*,1,2:00"}, {}), 0);
  Event& e = fx->event;
  for (int n = 1; n <= MAX_ENTRIES; ++n) {
    ASSERT_EQ(find_or_add_entry(e, *fx->run_data, static_cast<std::uint16_t>(n)), ST_NEW) << n;
    ASSERT_EQ(e.current_record.slot_index, n);
    ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  }
  EXPECT_EQ(e.slot(END_SLOT).entry_number, ENTRY_END);
  EXPECT_EQ(find_or_add_entry(e, *fx->run_data, 5000), E_TOO_MANY_ENTRIES);
}

TEST(EventStore, FreeClassRecords) {
  auto event = std::make_unique<Event>();
  int index = 0;
  for (int i = 1; i <= MAX_CLASSES; ++i) {
    ASSERT_EQ(find_free_class(*event, index), ST_CLASS_NEW);
    ASSERT_EQ(index, i);
    set_class_name(event->cls(index), "C" + std::to_string(i));
  }
  EXPECT_EQ(find_free_class(*event, index), E_TOO_MANY_CLASSES);
  event->cls(7).name[0] = CLASS_NAME_FREE;
  EXPECT_EQ(find_free_class(*event, index), ST_CLASS_NEW);
  EXPECT_EQ(index, 7);
}

TEST(EventStore, ClassNamesAreCutAtACharacterBoundary) {
  ClassRecord r;
  set_class_name(r, "ABCDEFGHIJK");
  EXPECT_EQ(class_name(r), "ABCDEFGHI");
  set_class_name(r, "ABCDEFGH\x8C\xA7");  // 8 bytes and a kanji: the kanji does not fit
  EXPECT_EQ(class_name(r), "ABCDEFGH");
}

}  // namespace
}  // namespace pivex
