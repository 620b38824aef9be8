// Number fields of the editors. The operator's text is read in full, not
// wrapped at 16 bits, so that a value outside a field's range is refused
// instead of turning silently into another number (a typed -1 would
// otherwise become 0xFFFF, the mark of a deleted entry).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_codes.h"

namespace pivex {

class Console;

/// Numbers above this are read as this value (far outside every field).
inline constexpr long TYPED_NUMBER_LIMIT = 1000000000L;

/// The value of a typed number as the field editor's numbers are read:
/// leading blanks and control codes 0x09..0x0D skipped, an optional sign,
/// then digits up to the first other character; no digits give 0.
long read_typed_number(std::string_view text);

/// The unsigned decimal text of `value`.
std::string unsigned_text(std::uint32_t value);

/// Edits `value` as unsigned decimal text at row/column in `width` columns;
/// `typed` receives the value of the edited text. Returns the ending key.
KeyCode edit_unsigned_at(Console& console, int row, int column, std::uint32_t value, int width,
                         long& typed);

}  // namespace pivex
