// The class export and the entry export are files in the class-file and
// entry-file forms: imported again into a new run data file they give the
// same classes and entries.
#include <gtest/gtest.h>

#include "reports/report_menu_handlers.h"
#include "report_fixture.h"
#include "store/event_store.h"

namespace pivex {
namespace {

using testing::ReportHarness;

std::string export_to(ReportHarness& h, StatusCode (*handler)(Context&), const char* keys, const char* name) {
  h.t.keys(keys);
  EXPECT_EQ(handler(h.ctx), 0);
  return h.fx->files.contents(name);
}

std::string next_name(const Event& event, const ClassRecord& cls) {
  if (cls.next_class == NEXT_NONE || cls.next_class == NEXT_ALL || cls.next_class == 0) {
    return std::to_string(cls.next_class);
  }
  return std::string(class_name(event.cls(cls.next_class)));
}

TEST(ExportRoundTrip, ExportedClassAndEntryFilesImportToTheSameEvent) {
  ReportHarness h;
  h.build();
  const std::string classes = export_to(h, handle_class_export, "<c-k>C.OUT<cr><cr>", "C.OUT");
  const std::string entries = export_to(h, handle_entry_export, "<c-k>all<cr><c-k>E.OUT<cr><cr>", "E.OUT");

  auto again = std::make_unique<testing::EventFixture>();
  again->files.set(again->settings.class_file_name, classes);
  again->files.set(again->settings.entry_file_name, entries);
  again->run_data = std::make_unique<RunDataFile>(again->event, again->settings, again->files, again->out);
  ASSERT_EQ(open_run_data(*again->run_data, again->event, again->settings, again->files, again->out), 0);
  EXPECT_EQ(again->out.errors, "");

  const Event& a = h.fx->event;
  const Event& b = again->event;
  EXPECT_EQ(b.base_hour(), a.base_hour());
  for (int i = 1; i <= MAX_CLASSES + 1; ++i) {
    const ClassRecord& x = a.cls(i);
    const ClassRecord& y = b.cls(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(class_name(y), class_name(x));
    if (x.is_end()) break;
    EXPECT_EQ(next_name(b, y), next_name(a, x));
    EXPECT_EQ(y.flags & CLASS_FINAL, x.flags & CLASS_FINAL);
    EXPECT_EQ(y.time_limit, x.time_limit);
    EXPECT_EQ(y.advance_order, x.advance_order);
    if (!x.is_final()) {
      // Final-stage entries come from the final start-time calculation, not
      // from the entry file.
      EXPECT_EQ(y.starter_count, x.starter_count);
    } else {
      EXPECT_EQ(y.qualify_places, x.qualify_places);
      EXPECT_EQ(y.start_time, x.start_time);
      EXPECT_EQ(y.award_places, x.award_places);
      EXPECT_EQ(y.prize_places, x.prize_places);
      EXPECT_EQ(y.first_bib, x.first_bib);
    }
  }
  for (int slot = 1; slot <= MAX_ENTRIES; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(b.slot(slot).entry_number, a.slot(slot).entry_number);
    if (a.slot(slot).entry_number == ENTRY_END) break;
    ASSERT_EQ(h.fx->run_data->read_entry_record(slot), ST_FOUND);
    const EntryRecord x = a.current_record;
    ASSERT_EQ(again->run_data->read_entry_record(slot), ST_FOUND);
    const EntryRecord& y = b.current_record;
    EXPECT_EQ(field_text(y.name), field_text(x.name));
    EXPECT_EQ(field_text(y.reading), field_text(x.reading));
    EXPECT_EQ(field_text(y.club), field_text(x.club));
    EXPECT_EQ(field_text(y.prefecture), field_text(x.prefecture));
    EXPECT_EQ(y.age, x.age);
    EXPECT_EQ(y.stage[STAGE_PRE].class_index, x.stage[STAGE_PRE].class_index);
    EXPECT_EQ(y.stage[STAGE_PRE].start, x.stage[STAGE_PRE].start);
  }
}

}  // namespace
}  // namespace pivex
