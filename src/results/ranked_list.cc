#include "results/ranked_list.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "results/class_ranking.h"
#include "results/list_links.h"
#include "results/sort_keys.h"

namespace pivex {

namespace {

struct RunCell {
  int slot;
  TimeValue start;
};

void link_by_walk(Event& event, std::span<const int> slots, int sentinel, int stage) {
  int cursor = sentinel;
  for (const int slot : slots) cursor = insert_ranked(event, slot, cursor, stage);
}

}  // namespace

void link_ranked(Event& event, std::span<const int> slots, int sentinel, int stage) {
  const auto k = static_cast<std::size_t>(stage);
  lists::start_list(event, sentinel);
  const std::size_t n = slots.size();
  for (const int slot : slots) {
    if (event.slot(slot).elapsed[k] >= lists::SENTINEL_KEY || n > 0xFFFF) {
      link_by_walk(event, slots, sentinel, stage);
      return;
    }
  }

  // The runs: one per distinct result, ascending, each given room for all of
  // its members in one array. The entries are ordered by result, equal
  // results in their order of insertion.
  std::vector<std::uint32_t> by_result(n);
  for (std::size_t j = 0; j < n; ++j) {
    by_result[j] = static_cast<std::uint32_t>(event.slot(slots[j]).elapsed[k]) << 16 |
                   static_cast<std::uint32_t>(j);
  }
  sort_by_result(by_result);
  std::vector<std::uint32_t> run_of(n);
  std::vector<std::size_t> run_base;
  run_base.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    if (j == 0 || (by_result[j] >> 16) != (by_result[j - 1] >> 16)) run_base.push_back(j);
    run_of[by_result[j] & 0xFFFF] = static_cast<std::uint32_t>(run_base.size() - 1);
  }
  const std::size_t runs = run_base.size();
  std::vector<std::size_t> run_size(runs, 0);
  std::vector<RunCell> cells(n);

  // The cursor: on an element of run `cursor_run` (at `cursor_at`), or, when
  // `cursor_behind`, on the first element after that run (the sentinel at
  // the start, taken as the run after every other).
  bool cursor_behind = true;
  std::size_t cursor_run = runs;
  std::size_t cursor_at = 0;

  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t r = run_of[j];
    const TimeValue s = event.slot(slots[j]).start[k];
    RunCell* run = cells.data() + run_base[r];
    const std::size_t m = run_size[r];
    std::size_t at = 0;
    if (m > 0) {
      // Where the cursor enters the run: from a larger result (or from
      // behind its own run) at the last element, from a smaller one at the
      // first, else where it stands.
      if (cursor_behind) {
        at = r <= cursor_run ? m - 1 : 0;
      } else {
        at = r == cursor_run ? cursor_at : r < cursor_run ? m - 1 : 0;
      }
      // A tie on result: the later starter goes first.
      if (s < run[at].start) {
        while (at < m && s < run[at].start) ++at;
      } else if (s > run[at].start) {
        while (at > 0 && run[at - 1].start < s) --at;
      }
    }
    std::copy_backward(run + at, run + m, run + m + 1);
    run[at] = RunCell{slots[j], s};
    run_size[r] = m + 1;
    cursor_run = r;
    cursor_behind = at == m;
    cursor_at = at + 1;
  }

  int previous = LIST_HEAD;
  for (const RunCell& cell : cells) {
    event.slot(previous).next = static_cast<std::uint16_t>(cell.slot);
    event.slot(cell.slot).prev = static_cast<std::uint16_t>(previous);
    previous = cell.slot;
  }
  event.slot(previous).next = static_cast<std::uint16_t>(sentinel);
  event.slot(sentinel).prev = static_cast<std::uint16_t>(previous);
}

}  // namespace pivex
