#include <algorithm>

#include "interchange/iof/iof_document_parts.h"
#include "interchange/iof/iof_documents.h"
#include "store/event_store.h"

namespace pivex::iof {
namespace {

void append_extension(std::string& xml, const char* name, const std::string& value) {
  if (value.empty()) return;
  xml += "        <px:";
  xml += name;
  xml += ">" + value + "</px:";
  xml += name;
  xml += ">\n";
}

}  // namespace

std::string entry_list_document(RunDataSnapshot& snap, const DocumentOptions& o) {
  Event& event = snap.event;
  const ClubIds clubs = club_ids(snap);

  // The bib of every entry placed in a final that numbers bibs.
  std::vector<int> bib_of(static_cast<std::size_t>(snap.entry_count) + 1, 0);
  for (int n : classes_of(event)) {
    if (!event.cls(n).is_final() || event.cls(n).first_bib == 0) continue;
    for (const StartPosition& p : start_order(snap, n)) bib_of[static_cast<std::size_t>(p.slot)] = p.bib;
  }

  std::vector<int> slots;
  for (int i = 1; i <= snap.entry_count; ++i) {
    const EntrySlot& slot = event.slot(i);
    if (slot.entry_number != ENTRY_END && slot.entry_number != ENTRY_DELETED) slots.push_back(i);
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [&](int a, int b) { return event.slot(a).entry_number < event.slot(b).entry_number; });

  std::string xml;
  xml.reserve(1024 + slots.size() * 800);
  append_root(xml, "EntryList", o, nullptr);
  append_event(xml, o);
  for (int i : slots) {
    const EntryRecord& r = snap.records[static_cast<std::size_t>(i)];
    xml += "  <PersonEntry>\n";
    xml += "    <Id type=\"Pivex\">" + std::to_string(r.entry_number) + "</Id>\n";
    append_person(xml, r, clubs, "    ");
    append_control_cards(xml, o, r.entry_number, "    ");
    for (int k = 0; k < STAGES; ++k) {
      const int n = r.stage[static_cast<std::size_t>(k)].class_index;
      if (is_class_index(n) && !event.cls(n).is_end() && !event.cls(n).is_free()) {
        append_class(xml, event, n, "    ");
      }
    }
    xml += "    <RaceNumber>1</RaceNumber>\n";
    xml += "    <Extensions>\n      <px:Entry xmlns:px=\"";
    xml += kPivexNamespace;
    xml += "\">\n";
    const TimeValue start = r.stage[STAGE_PRE].start;
    if (start != 0 && !is_mark(start)) append_extension(xml, "StartTime", clock(o, event, start));
    // A name without a space was split by rule (name_split.h): the name as
    // it is comes back with the import.
    if (split_name(field_text(r.name)).given == kGivenPlaceholder) {
      append_extension(xml, "Name", text(field_text(r.name)));
    }
    append_extension(xml, "Reading", text(field_text(r.reading)));
    if (r.age != 0) append_extension(xml, "Age", std::to_string(r.age));
    append_extension(xml, "Prefecture", text(field_text(r.prefecture)));
    const int bib = bib_of[static_cast<std::size_t>(i)];
    if (bib != 0) append_extension(xml, "BibNumber", std::to_string(bib));
    xml += "      </px:Entry>\n    </Extensions>\n  </PersonEntry>\n";
  }
  xml += "</EntryList>\n";
  return xml;
}

}  // namespace pivex::iof
