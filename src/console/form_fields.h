// Form fields the finish screens and the editors share: the entry
// code (entry number × 10 + stage digit) and a clock-time field.
#pragma once

#include <cstdint>

#include "core/status_codes.h"
#include "timeutil/time_value.h"

namespace pivex {

struct Context;
struct FieldDescriptor;  // console: one row of a form's field table

/// Edits the entry code at the cursor (the caller has positioned it) in a
/// field of `width` columns. Entry number 0 forces stage 0; the field shows
/// "%ld" of entry number × 10 + stage. After CR or ↓ the text is read as a
/// signed 32-bit number: 0 returns 0 with entry number 0; a stage digit other
/// than 0/1 sets stage 0 and returns E_NO_SUCH_CODE; otherwise `find_entry`
/// reads the record into `current_record` and 0 is returned, or
/// E_NO_SUCH_CODE when no slot holds the number or the read fails.
/// Any other key that ends the field is returned unchanged (a KeyCode).
StatusCode edit_entry_code(Context& ctx, std::uint16_t& entry_number, int& stage, int width);

/// Edits a clock time in `field` (its field row, column and width). The field
/// shows `time` in form 0 against `base_hour`; after CR or ↓ the text is
/// parsed and converted back into `time`, the new value is shown and 0 is
/// returned. A text that is empty gives E_NO_TIME, a malformed one E_BAD_TIME;
/// a time at or before the base hour, or so late that it is not below 0x8000
/// (9:06:08 after the base hour), gives E_BAD_TIME and leaves `time` as it
/// was. Any other key that ends the field is returned unchanged.
StatusCode edit_clock_time(Context& ctx, const FieldDescriptor& field, TimeValue& time,
                           std::uint16_t base_hour);

/// The largest clock time a field accepts: TimeValues stay below this.
inline constexpr TimeValue CLOCK_TIME_LIMIT = 0x8000;

}  // namespace pivex
