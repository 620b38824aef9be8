// A small event for the control card and flash ticket tests, printed
// through a recording printer port.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sjis_text.h"
#include "printer_rig.h"
#include "store/run_data_file.h"
#include "support/event_fixture.h"
#include "support/screen_rig.h"

namespace pivex::testing {

/// Classes of the card tests, with names of 3, 6 and 9 bytes, and a final.
inline const std::vector<std::string> kCardClasses = {
    "&BASE_TIME=9",
    "@M21,*,1,2:00",
    "@W21ELT,*,1,2:00",
    "@M21EOPEN1,*,1,2:00",
    "@B,*,1,2:00",
    "$F1,10,12:00,60,*,3,6,1:30,0",
};
inline constexpr int kM21 = 1, kW21Elt = 2, kM21EOpen1 = 3, kB = 4, kF1 = 5;

/// `count` entry lines for class `cls`, numbers from `first`, starting one
/// minute apart from 10:00; every third has no club.
inline std::vector<std::string> numbered_entries(int first, int count, const std::string& cls) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    lines.push_back(std::to_string(n) + ",走者" + std::to_string(n) + ",そうしゃ," + cls + ",10:" +
                    (i < 10 ? "0" : "") + std::to_string(i) + ",30," + (i % 3 == 2 ? "" : "ＯＬ京都") +
                    ",京都");
  }
  return lines;
}

/// The screen rig on the card event; the printer's polls are answered by
/// `on_poll` (no key when it is not set).
struct CardRig : ScreenRig {
  explicit CardRig(const std::vector<std::string>& entries,
                   const std::vector<std::string>& classes = kCardClasses) {
    EXPECT_EQ(fx->create(classes, entries), 0) << fx->out.text;
    printer_poll = [this] { return poll(); };
    bind();
  }

  std::uint16_t poll() {
    if (++polls > 100000) {
      ADD_FAILURE() << "the printer wait did not end";
      return KEY_ESC;
    }
    return on_poll ? on_poll() : KEY_NONE;
  }

  /// Changes fields of an entry's record (and of its slot for the stage).
  void set_entry(std::uint16_t number, const std::string& name_sjis, const std::string& club_sjis) {
    ASSERT_TRUE(fx->read(number));
    EntryRecord& r = fx->event.current_record;
    r.name.fill(0);
    r.club.fill(0);
    std::memcpy(r.name.data(), name_sjis.data(), std::min(name_sjis.size(), r.name.size() - 1));
    std::memcpy(r.club.data(), club_sjis.data(), std::min(club_sjis.size(), r.club.size() - 1));
    ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
  }

  /// Puts entry `number` into the final class with a start time.
  void enter_final(std::uint16_t number, int final_class, TimeValue start) {
    ASSERT_TRUE(fx->read(number));
    EntryRecord& r = fx->event.current_record;
    r.stage[STAGE_FINAL].class_index = static_cast<std::uint8_t>(final_class);
    r.stage[STAGE_FINAL].start = start;
    ASSERT_EQ(fx->run_data->write_entry_record(), ST_OK);
    EntrySlot& s = fx->event.slot(fx->slot_of(number));
    s.class_index[STAGE_FINAL] = static_cast<std::uint8_t>(final_class);
    s.start[STAGE_FINAL] = start;
  }

  std::function<std::uint16_t()> on_poll;
  long polls = 0;
};

}  // namespace pivex::testing
