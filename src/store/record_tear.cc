#include "store/record_tear.h"

#include "store/event.h"
#include "store/run_data_format.h"

namespace pivex {

namespace {

// The bytes of a record compared for a tear: the place words are left out,
// and of a status byte its fixed-place mark.
bool compared(int at) {
  for (int k = 0; k < STAGES; ++k) {
    const int place = RECORD_STAGE + k * STAGE_RESULT_SIZE + STAGE_PLACE;
    if (at == place || at == place + 1) return false;
  }
  return true;
}

std::uint8_t masked(int at, std::uint8_t byte) {
  for (int k = 0; k < STAGES; ++k) {
    if (at == RECORD_STAGE + k * STAGE_RESULT_SIZE + STAGE_STATUS) {
      return static_cast<std::uint8_t>(byte & ~STATUS_PLACE_FIXED);
    }
  }
  return byte;
}

bool same_result(const StageResult& a, const StageResult& b) {
  return a.class_index == b.class_index &&
         (a.status & ~STATUS_PLACE_FIXED) == (b.status & ~STATUS_PLACE_FIXED) && a.start == b.start &&
         a.finish == b.finish && a.elapsed == b.elapsed;
}

// The mark a status puts in the elapsed time (the last one the status panel
// sets wins); 0 for a status that keeps a time.
bool mark_fits(std::uint8_t status, TimeValue elapsed) {
  if ((status & STATUS_DNQ) != 0) return elapsed == MARK_DNQ;
  if ((status & STATUS_DNS) != 0) return elapsed == MARK_DNS;
  if ((status & STATUS_DNF) != 0) return elapsed == MARK_DNF;
  if ((status & STATUS_PENALTY) != 0) return elapsed >= MARK_PENALTY && elapsed < MARK_DNF;
  if ((status & STATUS_NO_START) != 0) return elapsed == MARK_VOID;
  return false;
}

bool whole_result(const StageResult& s) {
  if ((s.status & STATUS_ANY_RESULT) == 0) return s.finish == 0 && s.elapsed == 0;
  if ((s.status & STATUS_TIMELESS) != 0) return mark_fits(s.status, s.elapsed);
  // A time: written by the finish screen, whose elapsed time is the finish
  // less the start.
  return !is_mark(s.elapsed) && s.elapsed != 0 && !is_mark(s.finish) && !is_mark(s.start) &&
         s.finish > s.start && static_cast<TimeValue>(s.finish - s.start) == s.elapsed;
}

}  // namespace

bool change_can_tear(std::uint32_t offset, const std::uint8_t* before, const std::uint8_t* after) {
  int first = -1;
  int last = -1;
  for (int at = 0; at < ENTRY_RECORD_SIZE; ++at) {
    if (!compared(at) || masked(at, before[at]) == masked(at, after[at])) continue;
    if (first < 0) first = at;
    last = at;
  }
  if (first < 0) return false;
  return (offset + static_cast<std::uint32_t>(first)) / TEAR_UNIT !=
         (offset + static_cast<std::uint32_t>(last)) / TEAR_UNIT;
}

bool same_but_places(const std::uint8_t* a, const std::uint8_t* b) {
  for (int at = 0; at < ENTRY_RECORD_SIZE; ++at) {
    if (compared(at) && masked(at, a[at]) != masked(at, b[at])) return false;
  }
  return true;
}

bool stage_change_can_tear(int slot, int stage) {
  const std::uint32_t at = entry_record_offset(slot) + RECORD_STAGE +
                           static_cast<std::uint32_t>(stage * STAGE_RESULT_SIZE);
  // The commit writes the place with the result: a place that reaches the
  // disk without its result is a tear too.
  return (at + STAGE_STATUS) / TEAR_UNIT != (at + STAGE_PLACE + 1) / TEAR_UNIT;
}

bool record_is_whole(const std::uint8_t* before, const std::uint8_t* now) {
  for (int k = 0; k < STAGES; ++k) {
    const int at = RECORD_STAGE + k * STAGE_RESULT_SIZE;
    const StageResult old_result = decode_stage_result(before + at);
    const StageResult new_result = decode_stage_result(now + at);
    if (same_result(old_result, new_result)) {
      // A runner still out gets no place from any write but the one of the
      // result it lost (a cancel keeps it): a place of its own there is a
      // commit's place that reached the disk without its result.
      if ((new_result.status & STATUS_ANY_RESULT) == 0 &&
          (new_result.place != old_result.place ||
           (new_result.status & STATUS_PLACE_FIXED) != (old_result.status & STATUS_PLACE_FIXED))) {
        return false;
      }
      continue;
    }
    if (!whole_result(new_result)) return false;
  }
  return true;
}

}  // namespace pivex
