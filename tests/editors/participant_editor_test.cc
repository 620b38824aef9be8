#include "editors/participant_editor.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "store/run_data_file.h"
#include "store/run_data_format.h"

namespace pivex {
namespace {

using testing::EditorTest;

const FieldDescriptor& row_of(std::int16_t id) {
  for (const FieldDescriptor& f : entry_form_table()) {
    if (f.id == id) return f;
  }
  ADD_FAILURE() << "no row " << id;
  return entry_form_table()[0];
}

constexpr std::int16_t ID_ENTRY_NUMBER = 0x0501;
constexpr std::int16_t ID_PRELIM_CLASS = 0x0502;
constexpr std::int16_t ID_AGE = 0x0507;

// Clock times of the fixture (base hour 9).
constexpr TimeValue AT_9_30 = 1800;
constexpr TimeValue AT_12_00 = 3 * 3600;

class ParticipantEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // 101 has finished its preliminary and is out in the final; 102 is absent.
    const auto f1 = static_cast<std::uint8_t>(class_index("F1"));
    change_record(101, [f1](EntryRecord& r) {
      r.stage[STAGE_PRE].status = STATUS_RECORDED;
      r.stage[STAGE_PRE].finish = AT_9_30 + 3000;
      r.stage[STAGE_PRE].elapsed = 3000;
      r.stage[STAGE_FINAL].class_index = f1;
      r.stage[STAGE_FINAL].start = AT_12_00;
    });
    change_record(102, [](EntryRecord& r) {
      r.stage[STAGE_PRE].status = STATUS_DNS | STATUS_RECORDED;
      r.stage[STAGE_PRE].finish = MARK_DNS;
      r.stage[STAGE_PRE].elapsed = MARK_DNS;
    });
    ASSERT_EQ(fx->event.slot(fx->slot_of(101)).class_index[STAGE_FINAL], class_index("F1"));
  }

  EntryRecord record_of(std::uint16_t number) {
    EXPECT_TRUE(fx->read(number));
    return fx->event.current_record;
  }
};

TEST_F(ParticipantEditorTest, NewEntryIsCountedAndStored) {
  const EventCounters before = fx->event.counters;
  const int m21 = class_index("M21");
  const std::uint16_t m21_starters = fx->event.cls(m21).starter_count;
  t.keys("<c-k>200<cr><c-k>m21<cr>Taro<cr>taro<cr>OLC<cr>Tokyo<cr><c-k>255<cr><c-k>10:00<cr><cr>"
         "<esc>y<cr>");
  EXPECT_EQ(participant_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_EQ(fx->event.counters.starters[STAGE_PRE], before.starters[STAGE_PRE] + 1);
  EXPECT_EQ(fx->event.counters.remaining[STAGE_PRE], before.remaining[STAGE_PRE] + 1);
  EXPECT_EQ(fx->event.counters.starters[STAGE_FINAL], before.starters[STAGE_FINAL]);
  EXPECT_EQ(fx->event.cls(m21).starter_count, m21_starters + 1);
  expect_reload_matches_memory();
  const EntryRecord r = record_of(200);
  EXPECT_EQ(field_text(r.name), "Taro");
  EXPECT_EQ(field_text(r.prefecture), "Tokyo");
  EXPECT_EQ(r.age, 255);
  EXPECT_EQ(r.stage[STAGE_PRE].class_index, m21);
  EXPECT_EQ(r.stage[STAGE_PRE].start, 3600);
  EXPECT_EQ(r.stage[STAGE_FINAL].class_index, 0);
  EXPECT_EQ(r.stage[STAGE_FINAL].start, 0);
}

TEST_F(ParticipantEditorTest, NewEntryNeedsClassAndStart) {
  const EventCounters before = fx->event.counters;
  // Empty class: refused without a wait; empty start: refused; then leave.
  t.keys("<c-k>300<cr><c-k><cr><c-k>m21<cr><cr><cr><cr><cr><cr><c-k><cr><sp><esc><esc>y<cr>");
  EXPECT_EQ(participant_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_TRUE(output_has("クラスの指定が正しくありません"));
  EXPECT_TRUE(output_has("時間の指定がありません"));
  EXPECT_EQ(fx->slot_of(300), 0);
  EXPECT_EQ(fx->event.counters.starters[STAGE_PRE], before.starters[STAGE_PRE]);
  expect_reload_matches_memory();
}

TEST_F(ParticipantEditorTest, UnchangedEntryStoredUnchanged) {
  const EventCounters before = fx->event.counters;
  const EntryRecordBytes bytes = encode_entry_record(record_of(104));
  t.keys("<c-k>104<cr><cr><cr><cr><cr><cr><cr><cr><cr><esc>y<cr>");
  EXPECT_EQ(participant_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_EQ(encode_entry_record(record_of(104)), bytes);
  EXPECT_EQ(fx->event.counters.starters, before.starters);
  EXPECT_EQ(fx->event.counters.remaining, before.remaining);
  expect_reload_matches_memory();
}

TEST_F(ParticipantEditorTest, DeleteKeepsCountersAsLoaded) {
  struct Case {
    std::uint16_t number;
    int starters_pre, remaining_pre, absent_pre, starters_final, remaining_final;
  } cases[] = {
      {101, -1, 0, 0, -1, -1},  // finished, out in the final
      {102, -1, 0, -1, 0, 0},   // absent
      {103, 0, 0, 0, 0, 0},     // imported without a start
      {104, -1, -1, 0, 0, 0},   // still out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const EventCounters before = fx->event.counters;
    const int slot = fx->slot_of(c.number);
    ASSERT_NE(slot, 0);
    t.keys("<c-k>" + std::to_string(c.number) + "<cr><c-k><cr>y<cr><esc>y<cr>");
    EXPECT_EQ(participant_editor(ctx), ST_OK);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_TRUE(output_has("削除しますか"));
    const EventCounters& now = fx->event.counters;
    EXPECT_EQ(now.starters[STAGE_PRE], before.starters[STAGE_PRE] + c.starters_pre);
    EXPECT_EQ(now.remaining[STAGE_PRE], before.remaining[STAGE_PRE] + c.remaining_pre);
    EXPECT_EQ(now.absent[STAGE_PRE], before.absent[STAGE_PRE] + c.absent_pre);
    EXPECT_EQ(now.starters[STAGE_FINAL], before.starters[STAGE_FINAL] + c.starters_final);
    EXPECT_EQ(now.remaining[STAGE_FINAL], before.remaining[STAGE_FINAL] + c.remaining_final);
    // Gone at once, with the slot as a later start makes it.
    EXPECT_EQ(find_entry(fx->event, *fx->run_data, c.number), E_NO_SUCH_CODE);
    EXPECT_EQ(fx->event.slot(slot).entry_number, ENTRY_DELETED);
    EXPECT_EQ(fx->event.slot(slot).class_index[STAGE_PRE], CLASS_INDEX_DELETED);
    EXPECT_EQ(fx->event.slot(slot).class_index[STAGE_FINAL], CLASS_INDEX_DELETED);
    expect_reload_matches_memory();
  }
  EXPECT_EQ(fx->event.counters.starters[STAGE_PRE], 0);
  EXPECT_EQ(fx->event.cls(class_index("M21")).starter_count, 0);
  EXPECT_EQ(fx->event.cls(class_index("F1")).starter_count, 0);
}

TEST_F(ParticipantEditorTest, DeleteNeedsYes) {
  const EventCounters before = fx->event.counters;
  for (const char* keys : {"<c-k>104<cr><c-k><cr><cr><esc>y<cr>",          // N preset
                           "<c-k>104<cr><c-k><cr><esc>x<cr>n<cr><esc>y<cr>"}) {  // ESC and x ask again
    SCOPED_TRACE(keys);
    t.keys(keys);
    EXPECT_EQ(participant_editor(ctx), ST_OK);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_NE(fx->slot_of(104), 0);
    EXPECT_EQ(fx->event.counters.starters, before.starters);
  }
}

TEST_F(ParticipantEditorTest, DeletedSlotReusedByNewEntry) {
  const int slot = fx->slot_of(102);
  t.keys("<c-k>102<cr><c-k><cr>y<cr><c-k>500<cr><c-k>w21<cr><cr><cr><cr><cr><cr><c-k>10:10<cr><cr><esc>y<cr>");
  EXPECT_EQ(participant_editor(ctx), ST_OK);
  EXPECT_EQ(fx->slot_of(500), slot);
  expect_reload_matches_memory();
  EXPECT_EQ(fx->slot_of(500), slot);
}

TEST_F(ParticipantEditorTest, ChangedStart) {
  struct Case {
    std::uint16_t number;
    const char* start;
    StatusCode refusal;      // shown, the start unchanged
    TimeValue stored_start;  // otherwise
    TimeValue elapsed;
    int starters_pre, remaining_pre;
  } cases[] = {
      {101, "9:35", ST_OK, 2100, 2700, 0, 0},   // a finished runner's time follows the start
      {101, "11:00", E_BEFORE_START, 2100, 2700, 0, 0},  // not after the finish
      {103, "9:45", ST_OK, 2700, 0, +1, +1},    // no start before: now a runner still out
      {104, "9:55", ST_OK, 3300, 0, 0, 0},
      {104, "8:30", E_BAD_TIME, 3300, 0, 0, 0},  // before the base hour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.start);
    const EventCounters before = fx->event.counters;
    t.clear_output();
    std::string keys = "<c-k>" + std::to_string(c.number) + "<cr><cr><cr><cr><cr><cr><cr><c-k>" + c.start;
    keys += c.refusal == ST_OK ? "<cr><cr><esc>y<cr>" : "<cr><sp><esc><esc>y<cr>";
    t.keys(keys);
    EXPECT_EQ(participant_editor(ctx), ST_OK);
    EXPECT_TRUE(t.io.all_keys_used());
    if (c.refusal != ST_OK) {
      EXPECT_TRUE(output_has(c.refusal == E_BEFORE_START ? "スタート前の時間です" : "時間の指定が違います"));
    }
    EXPECT_EQ(fx->event.counters.starters[STAGE_PRE], before.starters[STAGE_PRE] + c.starters_pre);
    EXPECT_EQ(fx->event.counters.remaining[STAGE_PRE], before.remaining[STAGE_PRE] + c.remaining_pre);
    expect_reload_matches_memory();
    const EntryRecord r = record_of(c.number);
    EXPECT_EQ(r.stage[STAGE_PRE].start, c.stored_start);
    EXPECT_EQ(r.stage[STAGE_PRE].elapsed, c.elapsed);
    if (c.number == 103) {
      EXPECT_EQ(r.stage[STAGE_PRE].status, 0);
      EXPECT_EQ(r.stage[STAGE_PRE].finish, 0);
    }
  }
}

TEST_F(ParticipantEditorTest, EntryNumberField) {
  struct Case {
    const char* keys;
    StatusCode result;
    std::uint16_t number;
  } cases[] = {
      {"<c-k>-1<cr>", E_BAD_ENTRY_NUMBER, 7},
      {"<c-k>0<cr>", E_BAD_ENTRY_NUMBER, 7},
      {"<c-k>65535<cr>", E_BAD_ENTRY_NUMBER, 7},
      {"<c-k>9999999<cr>", E_BAD_ENTRY_NUMBER, 7},
      {"<c-k>65534<cr>", ST_NEW, 65534},
      {"<c-k>101<down>", ST_FOUND, 101},
      {"<c-k>12<esc>", KEY_ESC, 12},
      {"<c-k>-5<up>", KEY_UP, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::uint16_t number = 7;
    t.keys(c.keys);
    EXPECT_EQ(edit_entry_number(ctx, row_of(ID_ENTRY_NUMBER), number), c.result);
    EXPECT_EQ(number, c.number);
  }
}

TEST_F(ParticipantEditorTest, PrelimClassField) {
  const int w21 = class_index("W21");
  struct Case {
    const char* keys;
    StatusCode result;
    int class_index;
  } cases[] = {
      {"<c-k>f1<cr>", E_NO_SUCH_CLASS, 1},  // a final class
      {"<c-k>final<cr>", E_NO_SUCH_CLASS, 1},
      {"<c-k>x9<cr>", E_NO_SUCH_CLASS, 1},
      {"<c-k>pre<cr>", E_BAD_CLASS, 1},
      {"<c-k><cr>", ST_EMPTY, 1},
      {"<up>", KEY_ESC, 1},
      {"<help><sp>", ST_ERROR_SHOWN, 1},
      {"<c-k>w21<cr>", ST_OK, w21},
      {"<c-k>w*<down>", ST_OK, w21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::uint8_t index = 1;
    t.keys(c.keys);
    EXPECT_EQ(edit_prelim_class_field(ctx, row_of(ID_PRELIM_CLASS), index), c.result);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_EQ(index, c.class_index);
  }
}

TEST_F(ParticipantEditorTest, AgeField) {
  struct Case {
    const char* keys;
    StatusCode result;
    int age;
  } cases[] = {
      {"<c-k>300<cr>", E_OUT_OF_RANGE, 25},
      {"<c-k>-1<cr>", E_OUT_OF_RANGE, 25},
      {"<c-k>256<down>", E_OUT_OF_RANGE, 25},
      {"<c-k>255<cr>", KEY_CR, 255},
      {"<c-k>0<down>", KEY_DOWN, 0},
      {"<c-k>40<up>", KEY_UP, 25},  // leaving the field drops what was keyed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::uint8_t age = 25;
    t.keys(c.keys);
    EXPECT_EQ(edit_age(ctx, row_of(ID_AGE), age), c.result);
    EXPECT_EQ(age, c.age);
  }
}

TEST_F(ParticipantEditorTest, FormMovesAndLeaves) {
  struct Case {
    const char* keys;
    StatusCode result;
  } cases[] = {
      {"<up>", ST_BACK},
      {"<c-k>101<cr><up><up>", ST_BACK},           // ↑ in the class goes to the number
      {"<c-k>101<cr><cr><up><up><up>", ST_BACK},   // ↑ in the name goes to the class
      {"<c-k>101<cr><cr><cr><esc><esc>", KEY_ESC},  // ESC in a field: back to the number
      {"<c-k>101<cr><c-k><cr>", ST_DELETE},
      {"<c-k>101<cr><cr><cr><cr><cr><cr><cr><cr>", ST_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EntryEdit edit;
    t.keys(c.keys);
    EXPECT_EQ(edit_entry_form(ctx, edit), c.result);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

// An edit the file did not take whole (its record, or the commit after it)
// is shown and is not there at all, in the file or in memory.
TEST_F(ParticipantEditorTest, FailedWriteOrSyncIsShown) {
  struct Case {
    bool write_fails;  // else the commit fails
    bool stored;
  } cases[] = {{true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write_fails ? "write" : "sync");
    fx->reload();
    bind();
    t.clear_output();
    const EventCounters before = fx->event.counters;
    if (c.write_fails) {
      fx->files.fail_write_after(0);
    } else {
      fx->files.fail_sync_after(1);  // the record's copy in the intent file is synced
    }
    t.keys("<c-k>104<cr><c-k><cr>y<cr><sp><esc>y<cr>");
    EXPECT_EQ(participant_editor(ctx), ST_OK);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_TRUE(output_has("書込みファイルのエラー"));
    EXPECT_EQ(fx->slot_of(104) == 0, c.stored);
    EXPECT_EQ(fx->event.counters.starters[STAGE_PRE], before.starters[STAGE_PRE] - (c.stored ? 1 : 0));
    expect_reload_matches_memory();
  }
}

TEST_F(ParticipantEditorTest, ClassChangeMovesCountsAndPlaces) {
  const int m21 = class_index("M21");
  const int w21 = class_index("W21");
  const std::uint16_t m21_count = fx->event.cls(m21).starter_count;
  const std::uint16_t w21_count = fx->event.cls(w21).starter_count;
  // 101 (finished in M21) moves to W21, where it is the only one with a time.
  t.keys("<c-k>101<cr><c-k>w21<cr><cr><cr><cr><cr><cr><cr><cr><esc>y<cr>");
  EXPECT_EQ(participant_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_EQ(fx->event.cls(m21).starter_count, m21_count - 1);
  EXPECT_EQ(fx->event.cls(w21).starter_count, w21_count + 1);
  const int slot = fx->slot_of(101);
  EXPECT_EQ(fx->event.slot(slot).place[STAGE_PRE], 1);
  expect_reload_matches_memory();
  const EntryRecord r = record_of(101);
  EXPECT_EQ(r.stage[STAGE_PRE].class_index, w21);
  EXPECT_EQ(r.stage[STAGE_PRE].place, 1);
}

}  // namespace
}  // namespace pivex
