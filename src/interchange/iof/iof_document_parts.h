// Pieces shared by the interchange documents: the classes and start orders of
// a snapshot, the ranking with its places, the club numbers, and the XML of a
// document head, an event, a class and a person.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/iof/iof_documents.h"

namespace pivex::iof {

/// Classes in class-table order: 1 up to the end of the table, free ones skipped.
std::vector<int> classes_of(const Event& event);

/// True when the slot is a live entry of class n in stage k.
bool in_class(const EntrySlot& slot, int n, int k);

/// True when stage k of the slot has no result yet.
bool is_still_out(const EntrySlot& slot, int k);

/// True when stage k has no start time and no result of its own: only the
/// no-start mark an entry imported without a start time carries.
bool has_no_start_only(const EntrySlot& slot, int k);

/// Start order of class n as the start lists build it, with the bib of each
/// entry (the bib grows by one for every entry of the start order).
struct StartPosition {
  int slot;
  int bib;  // 0 = no bib
};
std::vector<StartPosition> start_order(RunDataSnapshot& snap, int n);

/// The ranking list of class n (entries with a result, ascending result,
/// later starter first on ties) with the places the ranking numbers: equal
/// results share a place; numbering stops at a mark or above the time limit.
struct RankedEntry {
  int slot;
  int place;  // 0 = not placed
};
std::vector<RankedEntry> ranking(RunDataSnapshot& snap, int n);

/// A number for every club name of the snapshot: 1, 2, ... in the order the
/// clubs first appear when the entries are taken by ascending entry number.
/// The same event gives every document the same numbers.
using ClubIds = std::map<std::string, int, std::less<>>;  // Shift-JIS name -> id
ClubIds club_ids(const RunDataSnapshot& snap);

/// UTF-8 and XML-escaped form of a Shift-JIS text.
std::string text(std::string_view sjis);

/// The XML declaration and the root element's start tag.
void append_root(std::string& xml, const char* root, const DocumentOptions& o, const char* status);

/// Event with its name, its date and one Race (number 1, the same name and date).
void append_event(std::string& xml, const DocumentOptions& o);

/// `<Class><Id>n</Id><Name>..</Name></Class>` on a line of its own.
void append_class(std::string& xml, const Event& event, int n, const char* indent);

/// Person (Id type="Pivex" = entry number, Family and Given) and, with a
/// club, Organisation (Id from `clubs`, Name).
void append_person(std::string& xml, const EntryRecord& r, const ClubIds& clubs, const char* indent);

/// One ControlCard element for each card the card file gives the entry.
void append_control_cards(std::string& xml, const DocumentOptions& o, std::uint16_t entry_number, const char* indent);

/// "YYYY-MM-DDThh:mm:ss+hh:mm" of a clock time of the event.
std::string clock(const DocumentOptions& o, const Event& event, TimeValue v);

}  // namespace pivex::iof
