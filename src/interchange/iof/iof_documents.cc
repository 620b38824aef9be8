#include "interchange/iof/iof_documents.h"

#include "interchange/iof/iof_document_parts.h"
#include "store/event_store.h"

namespace pivex::iof {

const char* result_status(const StageResult& r, TimeValue time_limit) {
  if ((r.status & STATUS_ANY_RESULT) == 0) return "Active";
  if (r.status & STATUS_DNS) return "DidNotStart";
  if (r.status & STATUS_DNQ) return "Disqualified";
  if (r.status & STATUS_DNF) return "DidNotFinish";
  if (r.status & STATUS_PENALTY) return "MissingPunch";
  if ((r.status & STATUS_NO_START) || is_mark(r.elapsed)) return "DidNotStart";
  if (r.status & STATUS_REFERENCE) return "NotCompeting";
  if (r.elapsed > time_limit) return "OverTime";
  return "OK";
}

int penalty_count(const StageResult& r) {
  if ((r.status & STATUS_PENALTY) == 0 || r.elapsed < MARK_PENALTY || r.elapsed >= MARK_DNF) return -1;
  return r.elapsed - MARK_PENALTY;
}

std::string result_list_document(RunDataSnapshot& snap, const DocumentOptions& o) {
  Event& event = snap.event;
  const std::vector<int> classes = classes_of(event);
  const ClubIds clubs = club_ids(snap);

  // The event is complete when nobody with a start time is out anywhere.
  bool complete = true;
  for (int i = 1; i <= snap.entry_count; ++i) {
    const EntrySlot& slot = event.slot(i);
    for (int k = 0; k < STAGES; ++k) {
      const auto s = static_cast<std::size_t>(k);
      const int n = slot.class_index[s];
      if (is_class_index(n) && in_class(slot, n, k) && !is_mark(slot.start[s]) && is_still_out(slot, k)) {
        complete = false;
      }
    }
  }

  std::string xml;
  xml.reserve(1024 + static_cast<std::size_t>(snap.entry_count) * 700);
  append_root(xml, "ResultList", o, complete ? "Complete" : "Snapshot");
  append_event(xml, o);
  for (int n : classes) {
    const int k = class_stage(event.cls(n));
    const auto s = static_cast<std::size_t>(k);
    const TimeValue limit = event.cls(n).time_limit;
    xml += "  <ClassResult>\n";
    append_class(xml, event, n, "    ");

    const std::vector<StartPosition> starts = start_order(snap, n);
    std::vector<int> bib_of(static_cast<std::size_t>(snap.entry_count) + 1, 0);
    for (const StartPosition& p : starts) bib_of[static_cast<std::size_t>(p.slot)] = p.bib;

    // Ranked entries, less those without a start time whose only "result"
    // is the no-start mark (they are in no start list either), then the
    // entries still out in start order.
    std::vector<RankedEntry> listed;
    bool have_first = false;
    TimeValue first_time = 0;  // elapsed of place 1: TimeBehind counts from it
    for (const RankedEntry& e : ranking(snap, n)) {
      if (has_no_start_only(event.slot(e.slot), k)) continue;
      if (e.place == 1 && !have_first) {
        have_first = true;
        first_time = event.slot(e.slot).elapsed[s];
      }
      listed.push_back(e);
    }
    for (const StartPosition& p : starts) {
      const EntrySlot& slot = event.slot(p.slot);
      if (is_still_out(slot, k) && !is_mark(slot.start[s])) listed.push_back({p.slot, 0});
    }

    for (const RankedEntry& entry : listed) {
      const EntryRecord& r = snap.records[static_cast<std::size_t>(entry.slot)];
      const StageResult& res = r.stage[s];
      const char* status = result_status(res, limit);
      const bool placed_ok = entry.place != 0 && std::string_view(status) == "OK";
      xml += "    <PersonResult>\n";
      append_person(xml, r, clubs, "      ");
      xml += "      <Result>\n";
      if (bib_of[static_cast<std::size_t>(entry.slot)] != 0) {
        xml += "        <BibNumber>" + std::to_string(bib_of[static_cast<std::size_t>(entry.slot)]) + "</BibNumber>\n";
      }
      if (res.start != 0 && !is_mark(res.start)) xml += "        <StartTime>" + clock(o, event, res.start) + "</StartTime>\n";
      // A runner disqualified after finishing keeps the finish in the file
      // (the elapsed field holds the mark): it is written with the time it
      // gives, as the standard allows beside the status Disqualified.
      const bool has_start = res.start != 0 && !is_mark(res.start);
      const bool has_finish = res.finish != 0 && !is_mark(res.finish);
      const bool finished_then_disqualified =
          (res.status & STATUS_DNQ) != 0 && has_finish && has_start && res.finish > res.start;
      if (has_finish && (!is_mark(res.elapsed) || finished_then_disqualified)) {
        xml += "        <FinishTime>" + clock(o, event, res.finish) + "</FinishTime>\n";
      }
      if (!is_mark(res.elapsed) && (res.status & STATUS_ANY_RESULT) != 0) {
        xml += "        <Time>" + std::to_string(res.elapsed) + "</Time>\n";
      } else if (finished_then_disqualified) {
        xml += "        <Time>" + std::to_string(res.finish - res.start) + "</Time>\n";
      }
      if (placed_ok && have_first && res.elapsed >= first_time) {
        xml += "        <TimeBehind>" + std::to_string(res.elapsed - first_time) + "</TimeBehind>\n";
      }
      if (placed_ok) xml += "        <Position>" + std::to_string(entry.place) + "</Position>\n";
      xml += "        <Status>";
      xml += status;
      xml += "</Status>\n";
      const int penalties = penalty_count(res);
      if (penalties >= 0) xml += "        <Score type=\"Penalty\">" + std::to_string(penalties) + "</Score>\n";
      append_control_cards(xml, o, r.entry_number, "        ");
      xml += "      </Result>\n    </PersonResult>\n";
    }
    xml += "  </ClassResult>\n";
  }
  xml += "</ResultList>\n";
  return xml;
}

std::string start_list_document(RunDataSnapshot& snap, const DocumentOptions& o) {
  Event& event = snap.event;
  const ClubIds clubs = club_ids(snap);
  std::string xml;
  xml.reserve(1024 + static_cast<std::size_t>(snap.entry_count) * 500);
  append_root(xml, "StartList", o, nullptr);
  append_event(xml, o);
  for (int n : classes_of(event)) {
    const std::vector<StartPosition> starts = start_order(snap, n);
    if (starts.empty()) continue;
    const auto s = static_cast<std::size_t>(class_stage(event.cls(n)));
    xml += "  <ClassStart>\n";
    append_class(xml, event, n, "    ");
    for (const StartPosition& p : starts) {
      const EntryRecord& r = snap.records[static_cast<std::size_t>(p.slot)];
      xml += "    <PersonStart>\n";
      append_person(xml, r, clubs, "      ");
      xml += "      <Start>\n";
      if (p.bib != 0) xml += "        <BibNumber>" + std::to_string(p.bib) + "</BibNumber>\n";
      const TimeValue start = r.stage[s].start;
      if (start != 0 && !is_mark(start)) xml += "        <StartTime>" + clock(o, event, start) + "</StartTime>\n";
      xml += "      </Start>\n    </PersonStart>\n";
    }
    xml += "  </ClassStart>\n";
  }
  xml += "</StartList>\n";
  return xml;
}

}  // namespace pivex::iof
