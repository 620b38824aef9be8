// Class state that the rankings keep in memory only, restored after loading.
#pragma once

#include "store/event.h"

namespace pivex {

/// Sets CLASS_COMPLETE on every class with starters of which nobody with a
/// real start is still out, and clears it on the others, as the next ranking
/// of each class would. The class area on file keeps the flag of its last
/// write (import, class editing, final start times), while every commit
/// ranks its class in memory; without this a restart would show complete
/// classes as incomplete on the confirmed-rank and final-time screens until
/// each got a new result. Classes without starters are left as they are, as
/// the ranking leaves them. Nothing is written.
void restore_class_completion(Event& event);

}  // namespace pivex
