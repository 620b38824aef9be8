// Torn records: a record write that a power cut stops half way.
//
// A disk writes a sector (TEAR_UNIT bytes) whole or not at all, but the
// sectors of one write reach it in any order, so a record that lies across a
// sector boundary can come back after a cut half new and half old. That only
// matters where the bytes that changed lie on both sides of the boundary;
// places and fixed-place marks are left out of the comparison, because
// start-up derives them again from the results.
//
// A record write that could tear so is preceded by a copy of the record as it
// was, kept in the intent file (store/intent_log.h). Should the record read
// back after a cut be neither the old one nor one the program writes (a new
// finish with an old status, a status without its time), start-up puts the
// old record back: the new one was never confirmed.
#pragma once

#include <cstdint>

namespace pivex {

/// The unit a disk writes whole.
inline constexpr std::uint32_t TEAR_UNIT = 512;

/// True when the bytes that differ between `before` and `after` (the record
/// at file offset `offset`; places and fixed marks aside) lie in more than
/// one TEAR_UNIT.
bool change_can_tear(std::uint32_t offset, const std::uint8_t* before, const std::uint8_t* after);

/// True when `a` and `b` differ at most in places and fixed marks.
bool same_but_places(const std::uint8_t* a, const std::uint8_t* b);

/// True when a change of the result of stage `stage` (its status, start,
/// finish and elapsed bytes, and the place the commit writes with them) in
/// the record of `slot` can tear.
bool stage_change_can_tear(int slot, int stage);

/// True when `now` is a record the program can have written over `before`:
/// each stage whose result differs (places and fixed marks aside) is a whole
/// result — still out with no times, a status with its mark, or a time with
/// its elapsed time measured from the start — and a stage still out with
/// the same result has the place and fixed mark it had (no write gives a
/// runner still out a place of its own).
bool record_is_whole(const std::uint8_t* before, const std::uint8_t* now);

}  // namespace pivex
