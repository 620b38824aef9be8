// An IOF StartList beside an EntryList: the start times, bibs and cards of
// the start list go to the entries of the entry list they belong to.
#pragma once

#include <string>
#include <vector>

#include "interchange/iof/entry_list_reader.h"

namespace pivex::iof {

/// Gives each entry of `entries` the start time, bib and card of its
/// PersonStart in `starts` where it has none of its own. A PersonStart
/// belongs to the entry with the same Person/Id, else the same entry id
/// (PersonStart/EntryId = PersonEntry/Id), else the same family and given
/// name in the same class. A PersonStart of no entry becomes an entry of its
/// own, and a line of `notes` (UTF-8) names it; so does an entry whose start
/// list gives another start time than the entry list.
void merge_start_list(IofEntryList& entries, const IofEntryList& starts, std::vector<std::string>& notes);

}  // namespace pivex::iof
