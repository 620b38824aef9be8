// The interchange documents of an event: a result list and a start list in
// the orienteering federation's XML data standard 3.0, written in UTF-8 from a
// read-only picture of the run data file.
#pragma once

#include <string>

#include "entries/card_file.h"

#include "interchange/iof/iof_text.h"
#include "interchange/iof/run_data_snapshot.h"

namespace pivex::iof {

struct DocumentOptions {
  std::string event_name_utf8 = "Pivex";  // Event/Name
  EventDay day;                           // date and zone of every time
  std::string create_time;                // createTime attribute (ISO 8601)
  const CardTable* cards = nullptr;       // the card file's cards: ControlCard of each entry; null = none
};

/// The penalty count of a penalty result (its elapsed is the penalty mark
/// plus the count), -1 for any other result.
int penalty_count(const StageResult& result);

/// Outcome of one stage of one entry in the terms of the standard.
const char* result_status(const StageResult& result, TimeValue time_limit);

/// ResultList: one ClassResult per class in class-table order; in each, the
/// entries with a result in ranking order (the order and places of the result
/// lists), then the entries still out in start order. An entry without a
/// start time whose only outcome is that it has none is left out (it is in
/// no start list either). A placed OK result carries TimeBehind counted from
/// the class's place 1; a penalty result its count as Score type="Penalty". Status "Complete" when
/// nobody with a start time is still out in any class, else "Snapshot".
/// The snapshot's slot links are used for list building.
std::string result_list_document(RunDataSnapshot& snapshot, const DocumentOptions& options);

/// StartList: one ClassStart per class with entries in its start order, each
/// with its start time and, in a final with bibs, its bib number.
std::string start_list_document(RunDataSnapshot& snapshot, const DocumentOptions& options);

/// EntryList: every entry by ascending entry number with its number
/// (Person/Id type="Pivex"), name, club, preliminary class and, once it has
/// one, final class; the start time, reading, age, prefecture and final bib
/// in an extension element of the Pivex namespace, so a receiving Pivex
/// (pivex-iof import) gets the whole entry back.
std::string entry_list_document(RunDataSnapshot& snapshot, const DocumentOptions& options);

}  // namespace pivex::iof
