// The participant editor (main-menu item "参加者データ入力"): the operator
// keys an entry number; an existing entry is read and shown, a new number
// starts a new entry. A form edits the preliminary class, name, reading,
// club, prefecture, age and preliminary start; after CR at the confirmation
// the record is written and synced, with its slot and every counter brought
// to what a fresh load of the file would compute. Blanking the class of an
// existing entry asks "削除しますか" and deletes it on yes.
#pragma once

#include <cstdint>
#include <span>

#include "core/status_codes.h"
#include "console/screen_label.h"

namespace pivex {

struct Context;

/// Largest entry number: 0xFFFF is the deleted-entry mark, 0 the table end.
inline constexpr std::uint32_t ENTRY_NUMBER_MAX = 0xFFFE;

/// What the participant editor keeps while its screen is open.
struct EntryEdit {
  std::uint16_t entry_number = 0;  // the number last keyed
  bool new_entry = false;          // set when the number field is edited,
                                   // cleared when an existing record was read
};

/// Main-menu handler of "参加者データ入力". Returns 0.
StatusCode participant_editor(Context& ctx);

/// Runs the entry form over `current_record`. ST_NEW or ST_FOUND when the
/// form was completed, ST_DELETE when the class of an existing entry was
/// blanked, ESC (0x1B) to leave, ST_BACK for ↑ on the first field,
/// ST_ERROR_SHOWN after a row the form does not know.
StatusCode edit_entry_form(Context& ctx, EntryEdit& edit);

/// Edits the entry number. After CR or ↓: a number outside 1..0xFFFE gives
/// E_BAD_ENTRY_NUMBER; otherwise the result of `find_or_add_entry` (ST_FOUND,
/// ST_NEW, E_TOO_MANY_ENTRIES, E_NO_SUCH_CODE). Any other key is returned.
StatusCode edit_entry_number(Context& ctx, const FieldDescriptor& field, std::uint16_t& number);

/// Edits the preliminary class. 0 with `class_index` set; ESC for ESC and ↑;
/// ST_EMPTY for a blanked field; E_NO_SUCH_CLASS when no preliminary class
/// has that name (a final class's name included); E_BAD_CLASS for "PRE";
/// ST_ERROR_SHOWN after an unusable key.
StatusCode edit_prelim_class_field(Context& ctx, const FieldDescriptor& field,
                                   std::uint8_t& class_index);

/// Edits the age. The key that ended the field; after CR or ↓ a value
/// outside 0..255 gives E_OUT_OF_RANGE and keeps `age`.
StatusCode edit_age(Context& ctx, const FieldDescriptor& field, std::uint8_t& age);

/// Stores `current_record` as edited in the form (or, with `remove`, deletes
/// its entry): an entry that gets its first start becomes a runner still
/// out, a finished runner's elapsed time follows a changed start; the record
/// is written with `store_edited_entry` (store/edited_entry.h: slot and every counter as a fresh
/// load would make them) and synced, and the classes the entry left or
/// joined are ranked again. E_WRITE when the disk did not take it.
StatusCode store_entry_change(Context& ctx, bool remove);

/// The form table (first row all zero, ended by a row with id 0).
std::span<const FieldDescriptor> entry_form_table();

}  // namespace pivex
