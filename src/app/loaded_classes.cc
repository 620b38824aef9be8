#include "app/loaded_classes.h"

#include <cstddef>

#include "timeutil/time_value.h"

namespace pivex {

void restore_class_completion(Event& event) {
  for (int c = 1; c <= MAX_CLASSES; ++c) {
    ClassRecord& cls = event.cls(c);
    if (cls.name[0] == 0) break;
    if (cls.name[0] == 0xFF || cls.starter_count == 0) continue;
    const auto k = static_cast<std::size_t>((cls.flags & CLASS_FINAL) != 0 ? 1 : 0);
    bool anyone_out = false;
    for (int i = 1; i < MAX_ENTRIES + 1 && event.slot(i).entry_number != 0; ++i) {
      const EntrySlot& s = event.slot(i);
      if (s.entry_number == 0xFFFF || s.class_index[k] != c) continue;
      if ((s.status[k] & STATUS_ANY_RESULT) == 0 && !is_mark(s.start[k])) {
        anyone_out = true;
        break;
      }
    }
    if (anyone_out) {
      cls.flags = static_cast<std::uint8_t>(cls.flags & ~CLASS_COMPLETE);
    } else {
      cls.flags |= CLASS_COMPLETE;
    }
  }
}

}  // namespace pivex
