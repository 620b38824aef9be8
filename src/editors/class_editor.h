// The class editor (main-menu item "クラスデータ入力"): the operator names a
// class; an existing one is loaded into a working copy, a new name starts a
// new class whose stage is chosen first. A form edits the fields of the
// stage; after CR at the confirmation the working copy replaces the class
// record and the whole class area is written and synced.
//
// A final class named in a next-class field that no class has yet is created
// at once as a placeholder final class and written at once, so it stays even
// when the form is then left. It never takes the record kept for the class
// being edited.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/status_codes.h"
#include "console/screen_label.h"
#include "store/event.h"

namespace pivex {

struct Context;

/// What the class editor works on while its screen is open.
struct ClassEdit {
  int class_index = 1;      // the class offered and edited; kept across forms
  bool is_new = false;      // class_index is a free record kept for a new class
  ClassRecord working;      // the working copy the form edits
};

/// Main-menu handler of "クラスデータ入力". Returns 0.
StatusCode class_editor(Context& ctx);

/// Asks for the class name at (5, 18). ST_CLASS_FOUND with the class loaded
/// into `edit.working`; ST_CLASS_NEW with a free record kept for the new name
/// and a working copy of zero bytes carrying the name; ESC (0x1B) for ESC or
/// ↑; E_BAD_CLASS for a selector word, an empty name or a name that cannot
/// name a class; E_TOO_MANY_CLASSES; ST_ERROR_SHOWN after an unusable key.
StatusCode choose_class(Context& ctx, ClassEdit& edit);

/// Lets the operator choose 予選 or 決勝 with ← →; CR sets the defaults of a
/// new class of that stage. 0 or ST_BACK.
StatusCode choose_class_stage(Context& ctx, ClassRecord& working);

/// Sets the defaults of a new class for its stage: time limit one hour; a
/// final class also gets CLASS_FINAL, 3 award places, 6 prize places,
/// 20 qualifying places, first start four hours after the base hour and
/// one minute between starts.
void set_new_class_defaults(ClassRecord& working, bool final_stage);

/// Runs the form of `table` (a field table: all-zero first row, ended by id
/// 0) over `edit.working`. 0 when the last field was passed, ST_BACK when the
/// form was left, ST_ERROR_SHOWN after a row the form does not know.
StatusCode edit_class_form(Context& ctx, std::span<const FieldDescriptor> table, ClassEdit& edit);

/// Draws the stage marks and every value of the form of `working`.
void show_class_values(Context& ctx, const ClassRecord& working);

/// Edits `edit.working.next_class` in `field`. "*" gives NEXT_NONE, "$"
/// NEXT_ALL, a final class name its index; an unknown name creates a
/// placeholder final class at once (written and synced). Returns 0, ESC (for
/// ESC and ↑), ST_EMPTY for an empty field, or ST_ERROR_SHOWN after showing
/// a refusal: a preliminary class (E_NOT_FINAL), a name that would make the
/// chain of next classes come back to a class already in it (E_BAD_CLASS),
/// no free record (E_TOO_MANY_CLASSES), an unusable key (E_KEY).
StatusCode edit_next_class_field(Context& ctx, const FieldDescriptor& field, ClassEdit& edit);

/// Edits a start interval as minutes and seconds "%2d:%2d" (a single number
/// is minutes). 0 with `seconds` set and shown; E_NO_TIME, E_BAD_TIME or
/// E_TIME_TOO_LARGE (an hour or more) with `seconds` unchanged; or the key
/// that ended the field when it was neither CR nor ↓.
StatusCode edit_interval(Context& ctx, const FieldDescriptor& field, std::uint16_t& seconds);

/// The text shown for a next class: "..<null>.." for 0, "*" for NEXT_NONE,
/// "$" for NEXT_ALL, otherwise the name of that class (Shift-JIS).
std::string next_class_text(const Event& event, std::uint8_t next_class);

/// The form tables (first row all zero, ended by a row with id 0).
std::span<const FieldDescriptor> prelim_class_field_table();
std::span<const FieldDescriptor> final_class_field_table();

}  // namespace pivex
