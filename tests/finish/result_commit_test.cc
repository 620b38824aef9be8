// The finish screen's commit step by step, seen from the disk: what is in
// the file when each step begins.
#include "finish/result_commit.h"

#include <gtest/gtest.h>

#include <string>

#include "finish/finish_fixture.h"
#include "store/event_store.h"
#include "store/run_data_format.h"

namespace pivex::testing {
namespace {

class ResultCommitTest : public FinishTest {
 protected:
  // A finish keyed for `number` and committed, as the screen does it.
  StatusCode commit_finish(ResultCommit& commit, std::uint16_t number, TimeValue finish) {
    if (find_entry(fx->event, *fx->run_data, number) != ST_FOUND) return E_NO_SUCH_CODE;
    StageResult& part = fx->event.current_record.stage[STAGE_PRE];
    const std::uint8_t status_at_lookup = part.status;
    part.finish = finish;
    part.elapsed = static_cast<TimeValue>(finish - part.start);
    return commit.store(STAGE_PRE, status_at_lookup);
  }

  // The preliminary stage of entry `number` as the file holds it now.
  StageResult on_disk(std::uint16_t number) {
    const std::string file = fx->files.contents(fx->settings.run_data_name);
    EntryRecordBytes bytes{};
    const std::size_t at = entry_record_offset(fx->slot_of(number));
    std::copy_n(file.begin() + static_cast<long>(at), bytes.size(), bytes.begin());
    EntryRecord record;
    decode_entry_record(bytes, record);
    return record.stage[STAGE_PRE];
  }
};

// The places a commit moved wait for the operator's next pause; when the
// next runner is committed before one came, they go into the file before
// that runner's record, so the file never holds a result ranked against
// places it does not hold.
TEST_F(ResultCommitTest, ThePlacesOfTheCommitBeforeAreWrittenBeforeTheNextRecord) {
  ResultCommit commit(ctx);
  ASSERT_EQ(commit_finish(commit, 14, at(10, 50)), ST_OK);
  commit.make_durable();
  // Entry 12 is faster: entry 14 moves to place 2, a change left for later.
  ASSERT_EQ(commit_finish(commit, 12, at(10, 45, 30)), ST_OK);
  commit.make_durable();
  ASSERT_EQ(on_disk(14).place, 1);
  // The disk takes one more operation and then no more: the first of the
  // next commit.
  fx->files.stop_after(1);
  EXPECT_EQ(commit_finish(commit, 13, at(11, 0)), E_WRITE);
  EXPECT_EQ(on_disk(14).place, 2);
  EXPECT_EQ(on_disk(13).status & STATUS_RECORDED, 0);
}

}  // namespace
}  // namespace pivex::testing
