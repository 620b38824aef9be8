#include "store/stage_counters.h"

#include <algorithm>

#include "store/event_store.h"

namespace pivex {

void count_stage(Event& event, int k, std::uint8_t class_index, TimeValue start, TimeValue finish,
                 std::uint8_t status, int sign) {
  if (!stage_counts(class_index, start)) return;
  EventCounters& c = event.counters;
  ClassRecord& cls = event.cls(class_index);
  const auto add = [sign](std::uint16_t& counter) { counter = static_cast<std::uint16_t>(counter + sign); };
  add(c.starters[k]);
  add(cls.starter_count);
  if (still_out(status)) {
    add(c.remaining[k]);
    if (sign > 0) cls.latest_start = std::max(cls.latest_start, start);
  } else {
    add(cls.ranked_count);
    if ((status & STATUS_DNS) != 0) {
      add(c.absent[k]);
    } else if (sign > 0 && (status & STATUS_RECORDED) != 0 && !is_mark(finish)) {
      c.latest_finish = std::max(c.latest_finish, finish);
    }
  }
}

}  // namespace pivex
