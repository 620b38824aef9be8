// Text pieces of the interchange documents: XML escaping, the split of a
// participant name into family and given name, and ISO 8601 date-times.
#pragma once

#include <string>
#include <string_view>

#include "interchange/text_escape.h"
#include "timeutil/time_value.h"

namespace pivex::iof {

/// Namespace of the IOF XML 3.0 documents.
inline constexpr const char* kIofNamespace = "http://www.orienteering.org/datastandard/3.0";

/// Namespace of the extension elements the entry list carries (start time,
/// reading, age, prefecture, bib) for a receiving Pivex.
inline constexpr const char* kPivexNamespace = "urn:x-pivex:iof-extensions";

/// Family and given name of a Shift-JIS name, split at its first full-width
/// (0x8140) or ASCII space; blanks around both parts are dropped. Japanese
/// names are written family name first, so the part before the space is the
/// family name. Neither part is ever empty, as readers of the documents
/// refuse an empty name part: without a space the whole name is the family
/// name and the given name is kGivenPlaceholder ("-"), and a name of blanks
/// only is "-" in both. The placeholder, not the name again, so that readers
/// that show "given family" do not show the name twice, and an importer can
/// tell it from a real given name.
struct PersonName {
  std::string family;  // Shift-JIS
  std::string given;   // Shift-JIS
};
inline constexpr const char* kGivenPlaceholder = "-";
PersonName split_name(std::string_view sjis_name);

/// The calendar day of the event and the local time zone's offset from UTC.
struct EventDay {
  int year = 1970;
  int month = 1;
  int day = 1;
  int utc_offset_minutes = 0;
};

/// Parses "YYYY-MM-DD" (a real calendar date); false when it is not one.
bool parse_event_date(std::string_view text, EventDay& day);

/// The local offset from UTC on the given day, from the system's time zone.
int local_utc_offset_minutes(int year, int month, int day);

/// "YYYY-MM-DDThh:mm:ss+hh:mm" of a clock TimeValue counted from `base_hour`
/// on the event day. Times past midnight roll over to the next day.
std::string iso_date_time(const EventDay& day, unsigned base_hour, TimeValue value);

/// "+hh:mm" / "-hh:mm" of an offset in minutes.
std::string utc_offset_text(int minutes);

}  // namespace pivex::iof
