// Shared pieces of the ordered lists: the entry range, the keys of the list
// head and the tail sentinels, and the link step of an insertion.
#pragma once

#include "store/event.h"

namespace pivex::lists {

/// True for a slot that can hold an entry (not the head, the end mark or a sentinel).
constexpr bool is_entry_slot(int slot) { return slot >= 1 && slot <= MAX_ENTRIES; }

/// Calls `visit(i)` for every slot from 1 to the end of the entries (the first
/// slot whose `entry_number` is 0), deleted entries passed over.
template <class Visit>
void for_each_entry(const Event& event, Visit visit) {
  for (int i = 1; i <= MAX_ENTRIES; ++i) {
    const std::uint16_t number = event.slot(i).entry_number;
    if (number == ENTRY_END) break;
    if (number == ENTRY_DELETED) continue;
    visit(i);
  }
}

/// The head holds the smallest key of every list and each sentinel the
/// largest; these stand for them whatever their slots hold, so no walk can
/// step past either end.
constexpr TimeValue HEAD_KEY = 0;
constexpr TimeValue SENTINEL_KEY = MARK_NONE;

inline TimeValue start_key(const Event& event, int slot, int stage) {
  if (slot == LIST_HEAD) return HEAD_KEY;
  if (slot >= TAIL_BASE) return SENTINEL_KEY;
  return event.slot(slot).start[static_cast<std::size_t>(stage)];
}
inline TimeValue finish_key(const Event& event, int slot, int stage) {
  if (slot == LIST_HEAD) return HEAD_KEY;
  if (slot >= TAIL_BASE) return SENTINEL_KEY;
  return event.slot(slot).finish[static_cast<std::size_t>(stage)];
}
inline TimeValue elapsed_key(const Event& event, int slot, int stage) {
  if (slot == LIST_HEAD) return HEAD_KEY;
  if (slot >= TAIL_BASE) return SENTINEL_KEY;
  return event.slot(slot).elapsed[static_cast<std::size_t>(stage)];
}

/// An empty list from LIST_HEAD to `sentinel`.
inline void start_list(Event& event, int sentinel) {
  event.slot(LIST_HEAD).next = static_cast<std::uint16_t>(sentinel);
  event.slot(sentinel).prev = LIST_HEAD;
}

/// Links `slot` in immediately before `cursor`.
inline void link_before(Event& event, int slot, int cursor) {
  EntrySlot& s = event.slot(slot);
  EntrySlot& c = event.slot(cursor);
  s.prev = c.prev;
  s.next = static_cast<std::uint16_t>(cursor);
  event.slot(c.prev).next = static_cast<std::uint16_t>(slot);
  c.prev = static_cast<std::uint16_t>(slot);
}

/// The running-cursor insertion: back while `key_value` is below the cursor's
/// key, then on while it is above it, then in before the cursor. Returns the
/// cursor, which stays on the element the slot went before. A key equal to
/// the head's (a time of 0) still goes after the head: nothing is ever linked
/// in front of it.
template <class Key>
int insert_at_cursor(Event& event, int slot, TimeValue key_value, int cursor, Key key) {
  while (cursor != LIST_HEAD && key_value < key(cursor)) cursor = event.slot(cursor).prev;
  while (cursor == LIST_HEAD || (cursor < TAIL_BASE && key_value > key(cursor))) {
    cursor = event.slot(cursor).next;
  }
  link_before(event, slot, cursor);
  return cursor;
}

}  // namespace pivex::lists
