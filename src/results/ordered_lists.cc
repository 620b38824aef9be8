// Start order and finish order of a class or a whole stage.
#include "results/class_ranking.h"
#include "results/list_links.h"
#include "store/class_selector.h"

namespace pivex {

// Links the class's entries in ascending start time from the shared head to the class's own
// sentinel, replacing whatever order next and prev held.
void build_start_order(Event& event, int class_index) {
  if (!is_class_index(class_index)) return;
  ClassRecord& cls = event.cls(class_index);
  const int k = class_stage(cls);
  const int sentinel = TAIL_BASE + class_index;
  lists::start_list(event, sentinel);
  cls.list_head = LIST_HEAD;
  int cursor = sentinel;
  const auto key = [&](int slot) { return lists::start_key(event, slot, k); };
  lists::for_each_entry(event, [&](int i) {
    const EntrySlot& s = event.slot(i);
    if (s.class_index[static_cast<std::size_t>(k)] != class_index) return;
    TimeValue t = s.start[static_cast<std::size_t>(k)];
    if (t == MARK_NONE) return;
    // A start of 0 is not yet determined: it sorts with the open final starts.
    if (t == 0) t = MARK_FINAL_OPEN;
    cursor = lists::insert_at_cursor(event, i, t, cursor, key);
  });
  // The next list built reuses LIST_HEAD, so the class keeps its own way in; without entries this
  // is the sentinel.
  cls.list_head = event.slot(LIST_HEAD).next;
}

void build_finish_order(Event& event, int selector) {
  int k = 0;
  bool whole_stage = true;
  if (selector == SEL_PRE) {
    k = STAGE_PRE;
  } else if (selector == SEL_FINAL) {
    k = STAGE_FINAL;
  } else if (is_class_index(selector)) {
    k = class_stage(event.cls(selector));
    whole_stage = false;
  } else {
    return;
  }
  const auto stage = static_cast<std::size_t>(k);
  // Even a single class ends at TAIL_BASE here, and its list_head is left alone: walk from
  // LIST_HEAD before another list is built.
  lists::start_list(event, TAIL_BASE);
  int cursor = TAIL_BASE;
  const auto key = [&](int slot) { return lists::finish_key(event, slot, k); };
  lists::for_each_entry(event, [&](int i) {
    const EntrySlot& s = event.slot(i);
    if (!whole_stage && s.class_index[stage] != selector) return;
    if (is_mark(s.start[stage])) return;
    if ((s.status[stage] & STATUS_ANY_RESULT) == 0) return;
    // After finishes 300 and 500, a 400 steps back from the sentinel to 300, then on to 500, and
    // goes in before it. Another 400 next would land before the first.
    cursor = lists::insert_at_cursor(event, i, s.finish[stage], cursor, key);
  });
}

}  // namespace pivex
