// Class-record helpers of the class editor: the record kept free for a new
// class, placeholder final classes and the chain of next classes.
#pragma once

#include <string_view>

#include "core/status_codes.h"
#include "store/event.h"

namespace pivex {

/// As `find_free_class`, but never returns `kept` (the record kept for a new
/// class whose form is open; 0 for none). When `kept` is the end of the
/// table, it becomes a free record so that the table goes on past it.
StatusCode find_free_class_except(Event& event, int kept, int& index);

/// True when giving class `origin` the next class `next` would make the
/// chain of next classes that starts at `origin` come back to a class
/// already in it (`origin` itself included).
bool next_class_makes_loop(const Event& event, int origin, int next);

/// The first class `text` selects under `filter` that is not a free record:
/// a class index, 0, or a selector code as `lookup_class` gives them. `text`
/// is upper-cased in place.
std::uint8_t lookup_used_class(const Event& event, std::string& text, std::uint8_t filter);

}  // namespace pivex
