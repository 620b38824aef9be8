// The power failing at every point of a run of finish-screen commits, the
// points between a result's own flush and the sync of the places it moved
// among them: after the power comes back and the program starts again
// (load, then every class ranked again), every result the operator saw
// confirmed is there, every place and fixed mark is what a full ranking
// gives, and the counters are the recount's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finish/data_entry_screen.h"
#include "finish/finish_fixture.h"
#include "results/class_ranking.h"

namespace pivex::testing {
namespace {

using PowerLossCommit = FinishTest;

struct Commit {
  std::uint16_t number;
  const char* finish;
  TimeValue at;
};

// M21 in an order that moves the places of the earlier finishers, one W21.
const Commit kCommits[] = {
    {16, "11:00:00", at(11, 0)},   {12, "10:45:30", at(10, 45, 30)}, {13, "10:50:00", at(10, 50)},
    {19, "11:10:00", at(11, 10)},  {14, "10:46:00", at(10, 46)},
};

TEST_F(PowerLossCommit, EveryCutLeavesConfirmedResultsAndPlacesOfAFullRanking) {
  const std::string name = fx->settings.run_data_name;
  const std::string pristine = fx->files.contents(name);
  const auto restart = [&] {
    ASSERT_EQ(fx->reload(), 0);
    bind();
  };

  // The operations of the whole run, uncut.
  const int ops_before = fx->files.writes() + fx->files.syncs();
  for (const Commit& c : kCommits) {
    t.keys(std::to_string(c.number * 10) + "<cr>" + c.finish + "<cr><cr>");
    run_until_script_ends(data_entry_screen);
  }
  const int ops = fx->files.writes() + fx->files.syncs() - ops_before;
  ASSERT_GT(ops, 0);

  int stale_starts = 0;
  for (int stop_at = 0; stop_at <= ops; ++stop_at) {
    // Seed 0 keeps nothing unsynced; the others keep some first writes of
    // each page, in pages of 4096 and of 512 bytes.
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
      SCOPED_TRACE("stop after " + std::to_string(stop_at) + ", seed " + std::to_string(seed));
      fx->files.set(name, pristine);
      fx->files.set_page_size(seed % 2 == 0 ? 4096 : 512);
      restart();
      fx->files.stop_after(stop_at);
      std::vector<Commit> confirmed;
      for (const Commit& c : kCommits) {
        t.keys(std::to_string(c.number * 10) + "<cr>" + c.finish + "<cr><cr>");
        run_until_script_ends(data_entry_screen);
        // Confirmed: the new screen shows the runner as the last entry and no
        // file error. After the first failure the machine is stopped.
        const ScreenModel screen = t.screen();
        if (screen.text_utf8(24, 9, 5) != "No." + std::to_string(c.number) ||
            screen.text_utf8(22, 27, 22) == "書込みファイルのエラー") {
          break;
        }
        confirmed.push_back(c);
      }
      if (seed == 0) {
        fx->files.power_loss();
      } else {
        fx->files.power_loss(seed * 101 + static_cast<std::uint32_t>(stop_at));
      }

      // The start: load, then the places derived again.
      restart();
      const int writes = fx->files.writes();
      ASSERT_EQ(rank_every_class(fx->event, *fx->run_data), ST_OK);
      if (fx->files.writes() != writes) ++stale_starts;

      for (const Commit& c : confirmed) {
        SCOPED_TRACE(c.number);
        EXPECT_NE(slot(c.number).status[STAGE_PRE] & STATUS_RECORDED, 0);
        EXPECT_EQ(slot(c.number).finish[STAGE_PRE], c.at);
      }
      // A full ranking of every class, lists and all, finds nothing to write.
      const int settled = fx->files.writes();
      for (const char* cls : {"M21", "W21", "M35"}) {
        StatusCode status = ST_OK;
        rank_class(fx->event, *fx->run_data, class_index(cls), &status);
        EXPECT_EQ(status, ST_OK);
      }
      EXPECT_EQ(fx->files.writes(), settled) << "a place or fixed mark differs from a full ranking";
      // Counters, slots and places are what the recount of the file gives.
      expect_file_matches_memory();
    }
  }
  // Some cuts fell between a result's flush and its places' sync, and the
  // start put them right.
  EXPECT_GT(stale_starts, 0);
}

}  // namespace
}  // namespace pivex::testing
