// The work list and the chain texts of the final start-time screen.
#include <string>

#include "finish/final_time_screen.h"
#include "platform/sjis_text.h"
#include "store/event.h"
#include "store/event_store.h"

namespace pivex {

int collect_fed_classes(const Event& event, FedClassItem* list, int capacity) {
  int count = 0;
  for (int i = 1; i <= MAX_CLASSES && !event.cls(i).is_end(); ++i) {
    if (count >= capacity - 1) break;
    const ClassRecord& cls = event.cls(i);
    // A free record is no class; a final is reached through the chain of
    // its feeders, never as a feeder itself.
    if (cls.is_free() || cls.is_final() || cls.next_class == 0) continue;
    list[count].class_index = static_cast<std::uint8_t>(i);
    list[count].done = 0;
    ++count;
  }
  if (capacity > 0) list[count] = FedClassItem{};
  return count;
}

namespace {

// Appends `piece` to `text` as far as it fits within the chain buffer,
// never splitting a double-byte character. False when it was cut.
bool append_within(std::string& text, std::string_view piece) {
  const std::size_t room = CHAIN_TEXT_SIZE - 1 - text.size();
  const std::string_view kept = platform::cut_at_char_boundary(piece, room);
  text.append(kept);
  return kept.size() == piece.size();
}

}  // namespace

std::string chain_text(const Event& event, std::uint8_t class_index) {
  std::string text;
  if (class_index < 1 || class_index > MAX_CLASSES) return text;
  bool seen[MAX_CLASSES + 1] = {};
  seen[class_index] = true;
  std::uint8_t next = event.cls(class_index).next_class;
  // The class's own special value says where its qualifiers go ("*" none,
  // "$" everyone); behind a final the chain simply ends there.
  if (next == NEXT_NONE) return "*";
  if (next == NEXT_ALL) return "$";
  bool first = true;
  while (is_class_index(next) && !seen[next]) {
    seen[next] = true;
    std::string piece = first ? "" : ",";
    piece.append(class_name(event.cls(next)));
    if (!append_within(text, piece)) break;
    first = false;
    next = event.cls(next).next_class;
  }
  return text;
}

}  // namespace pivex
