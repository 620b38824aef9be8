/*
 * Searches the class table by index, from 1 up to a free or end record. The next-class fields link
 * records into chains, which are followed until a value that is no class index. Lookups by name
 * pass over free records that still match.
 */
#include "editors/class_tables.h"

#include <array>
#include <string>

#include "store/class_selector.h"

namespace pivex {

StatusCode find_free_class_except(Event& event, int kept, int& index) {
  for (int i = 1; i <= MAX_CLASSES; ++i) {
    ClassRecord& record = event.cls(i);
    if (i == kept) continue;
    if (record.is_free()) {
      index = i;
      return ST_CLASS_NEW;
    }
    if (record.is_end()) {
      // Only the kept record can end the table before i (it is skipped).
      if (kept > 0 && kept < i && event.cls(kept).is_end()) event.cls(kept).name[0] = CLASS_NAME_FREE;
      // The end mark moves up one record before the old end is handed out.
      event.cls(i + 1).name[0] = CLASS_NAME_END;
      index = i;
      return ST_CLASS_NEW;
    }
  }
  return E_TOO_MANY_CLASSES;
}

bool next_class_makes_loop(const Event& event, int origin, int next) {
  std::array<bool, CLASS_RECORDS> seen{};
  // Marking the origin first catches a way back to it: with 5 leading to 3, origin 3 and next 5
  // visit 5, then meet 3.
  if (is_class_index(static_cast<unsigned>(origin))) seen[static_cast<std::size_t>(origin)] = true;
  int current = next;
  while (is_class_index(static_cast<unsigned>(current))) {
    if (seen[static_cast<std::size_t>(current)]) return true;
    seen[static_cast<std::size_t>(current)] = true;
    const ClassRecord& record = event.cls(current);
    if (record.is_end() || record.is_free()) return false;
    current = record.next_class;
  }
  return false;
}

std::uint8_t lookup_used_class(const Event& event, std::string& text, std::uint8_t filter) {
  std::uint8_t found = lookup_class(event.class_area, text, filter);
  while (is_class_index(found) && event.cls(found).is_free()) {
    found = next_matching_class(event.class_area, found, text, filter);
  }
  return found;
}

}  // namespace pivex
