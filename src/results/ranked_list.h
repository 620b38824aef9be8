// The ranking list of a class built in one pass.
//
// The order of a ranking list is the one the running-cursor insertion
// (`insert_ranked`, entries taken in slot order) gives, ties included. That
// walk costs a step for every element between two consecutive insertions, so
// a class of a thousand results in random order takes a quadratic number of
// steps. `link_ranked` gives the same list without walking it.
//
// How: the list is always ascending by result, so it is a row of runs of
// equal results. Where an insertion lands among the other results is fixed by
// its result alone; only its place inside its own run depends on the cursor.
// The cursor enters a run at its last element when it comes from a larger
// result, at its first element when it comes from a smaller one, and stays
// where it was when the previous insertion went into the same run. From there
// the tie rule (the later starter first) moves it exactly as the walk does.
// Each run is kept as a short array; the list is linked once at the end.
//
// A result at or above the sentinel's key (no real result or mark is) breaks
// the ascending order the walk relies on; a class holding one is built by the
// walk itself.
#pragma once

#include <span>

#include "store/event.h"

namespace pivex {

/// Builds the ranking list of `stage` from LIST_HEAD to `sentinel` out of
/// `slots`, in this order of insertion: the very links that inserting each
/// slot with `insert_ranked` into an empty list, the cursor starting at
/// `sentinel`, would leave (the previous links of these slots are ignored).
void link_ranked(Event& event, std::span<const int> slots, int sentinel, int stage);

}  // namespace pivex
