#include "reports/iof/iof_documents.h"

#include <cstdio>
#include <vector>

#include "platform/sjis_text.h"
#include "results/class_ranking.h"
#include "store/event_store.h"

namespace pivex::iof {
namespace {

constexpr const char* kNamespace = "http://www.orienteering.org/datastandard/3.0";

std::string text(std::string_view sjis) { return xml_escape(platform::to_utf8(sjis)); }

bool is_class(const ClassRecord& c) { return !c.is_end() && !c.is_free(); }

// Classes in class-table order: 1 up to the end of the table, free ones skipped.
std::vector<int> classes_of(const Event& event) {
  std::vector<int> out;
  for (int n = 1; n <= MAX_CLASSES && !event.cls(n).is_end(); ++n) {
    if (is_class(event.cls(n))) out.push_back(n);
  }
  return out;
}

bool in_class(const EntrySlot& slot, int n, int k) {
  const auto s = static_cast<std::size_t>(k);
  return slot.entry_number != ENTRY_END && slot.entry_number != ENTRY_DELETED && slot.class_index[s] == n;
}

bool is_still_out(const EntrySlot& slot, int k) { return (slot.status[static_cast<std::size_t>(k)] & STATUS_ANY_RESULT) == 0; }

// Start order of class n as the start lists build it, with the bib of each
// entry (the bib grows by one for every entry of the start order).
struct StartPosition {
  int slot;
  int bib;  // 0 = no bib
};
std::vector<StartPosition> start_order(RunDataSnapshot& snap, int n) {
  build_start_order(snap.event, n);
  std::vector<StartPosition> out;
  const int first_bib = snap.event.cls(n).first_bib;
  int bib = first_bib;
  for (int i = snap.event.cls(n).list_head; i < TAIL_BASE; i = snap.event.slot(i).next) {
    out.push_back({i, first_bib != 0 ? bib : 0});
    ++bib;
  }
  return out;
}

// The ranking list of class n (entries with a result, ascending result,
// later starter first on ties) with the places the ranking numbers: equal
// results share a place; numbering stops at a mark or above the time limit.
struct RankedEntry {
  int slot;
  int place;  // 0 = not placed
};
std::vector<RankedEntry> ranking(RunDataSnapshot& snap, int n) {
  Event& event = snap.event;
  const int k = class_stage(event.cls(n));
  const auto s = static_cast<std::size_t>(k);
  const int sentinel = TAIL_BASE + n;
  event.slot(LIST_HEAD).next = static_cast<std::uint16_t>(sentinel);
  event.slot(sentinel).prev = LIST_HEAD;
  int cursor = sentinel;
  for (int i = 1; i <= snap.entry_count; ++i) {
    if (in_class(event.slot(i), n, k) && !is_still_out(event.slot(i), k)) cursor = insert_ranked(event, i, cursor, k);
  }
  std::vector<RankedEntry> out;
  int counter = 0, place = 0;
  TimeValue previous = 0;
  bool numbering = true;
  const TimeValue limit = event.cls(n).time_limit;
  for (int i = event.slot(LIST_HEAD).next; i < TAIL_BASE; i = event.slot(i).next) {
    const TimeValue e = event.slot(i).elapsed[s];
    if (is_mark(e) || e > limit) numbering = false;
    int this_place = 0;
    if (numbering) {
      ++counter;
      if (e != previous) place = counter;
      previous = e;
      this_place = place;
    }
    out.push_back({i, this_place});
  }
  return out;
}

std::string clock(const DocumentOptions& o, const Event& event, TimeValue v) {
  return iso_date_time(o.day, event.base_hour(), v);
}

void append_person(std::string& xml, const EntryRecord& r, const char* indent) {
  const PersonName name = split_name(field_text(r.name));
  xml += indent;
  xml += "<Person>\n";
  xml += indent;
  xml += "  <Id>" + std::to_string(r.entry_number) + "</Id>\n";
  xml += indent;
  xml += "  <Name><Family>" + text(name.family) + "</Family><Given>" + text(name.given) + "</Given></Name>\n";
  xml += indent;
  xml += "</Person>\n";
  const std::string_view club = field_text(r.club);
  if (!club.empty()) {
    xml += indent;
    xml += "<Organisation><Name>" + text(club) + "</Name></Organisation>\n";
  }
}

void append_header(std::string& xml, const char* root, const DocumentOptions& o, const char* status) {
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<";
  xml += root;
  xml += " xmlns=\"";
  xml += kNamespace;
  xml += "\" iofVersion=\"3.0\" createTime=\"" + xml_escape(o.create_time) + "\" creator=\"Pivex\"";
  if (status != nullptr) {
    xml += " status=\"";
    xml += status;
    xml += "\"";
  }
  xml += ">\n";
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", o.day.year, o.day.month, o.day.day);
  xml += "  <Event>\n    <Name>" + xml_escape(o.event_name_utf8) + "</Name>\n";
  xml += "    <StartTime><Date>" + std::string(date) + "</Date></StartTime>\n  </Event>\n";
}

void append_class(std::string& xml, const Event& event, int n) {
  xml += "    <Class><Id>" + std::to_string(n) + "</Id><Name>" + text(class_name(event.cls(n))) + "</Name></Class>\n";
}

}  // namespace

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

std::string result_list_document(RunDataSnapshot& snap, const DocumentOptions& o) {
  Event& event = snap.event;
  const std::vector<int> classes = classes_of(event);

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
  xml.reserve(1024 + static_cast<std::size_t>(snap.entry_count) * 600);
  append_header(xml, "ResultList", o, complete ? "Complete" : "Snapshot");
  for (int n : classes) {
    const int k = class_stage(event.cls(n));
    const auto s = static_cast<std::size_t>(k);
    const TimeValue limit = event.cls(n).time_limit;
    xml += "  <ClassResult>\n";
    append_class(xml, event, n);

    const std::vector<StartPosition> starts = start_order(snap, n);
    std::vector<int> bib_of(static_cast<std::size_t>(snap.entry_count) + 1, 0);
    for (const StartPosition& p : starts) bib_of[static_cast<std::size_t>(p.slot)] = p.bib;

    std::vector<RankedEntry> listed = ranking(snap, n);
    for (const StartPosition& p : starts) {
      const EntrySlot& slot = event.slot(p.slot);
      if (is_still_out(slot, k) && !is_mark(slot.start[s])) listed.push_back({p.slot, 0});
    }

    for (const RankedEntry& entry : listed) {
      const EntryRecord& r = snap.records[static_cast<std::size_t>(entry.slot)];
      const StageResult& res = r.stage[s];
      const char* status = result_status(res, limit);
      xml += "    <PersonResult>\n";
      append_person(xml, r, "      ");
      xml += "      <Result>\n";
      if (bib_of[static_cast<std::size_t>(entry.slot)] != 0) {
        xml += "        <BibNumber>" + std::to_string(bib_of[static_cast<std::size_t>(entry.slot)]) + "</BibNumber>\n";
      }
      if (res.start != 0 && !is_mark(res.start)) xml += "        <StartTime>" + clock(o, event, res.start) + "</StartTime>\n";
      if (res.finish != 0 && !is_mark(res.finish) && !is_mark(res.elapsed)) {
        xml += "        <FinishTime>" + clock(o, event, res.finish) + "</FinishTime>\n";
      }
      if (!is_mark(res.elapsed) && (res.status & STATUS_ANY_RESULT) != 0) {
        xml += "        <Time>" + std::to_string(res.elapsed) + "</Time>\n";
      }
      if (entry.place != 0 && std::string_view(status) == "OK") {
        xml += "        <Position>" + std::to_string(entry.place) + "</Position>\n";
      }
      xml += "        <Status>";
      xml += status;
      xml += "</Status>\n      </Result>\n    </PersonResult>\n";
    }
    xml += "  </ClassResult>\n";
  }
  xml += "</ResultList>\n";
  return xml;
}

std::string start_list_document(RunDataSnapshot& snap, const DocumentOptions& o) {
  Event& event = snap.event;
  std::string xml;
  xml.reserve(1024 + static_cast<std::size_t>(snap.entry_count) * 400);
  append_header(xml, "StartList", o, nullptr);
  for (int n : classes_of(event)) {
    const std::vector<StartPosition> starts = start_order(snap, n);
    if (starts.empty()) continue;
    const auto s = static_cast<std::size_t>(class_stage(event.cls(n)));
    xml += "  <ClassStart>\n";
    append_class(xml, event, n);
    for (const StartPosition& p : starts) {
      const EntryRecord& r = snap.records[static_cast<std::size_t>(p.slot)];
      xml += "    <PersonStart>\n";
      append_person(xml, r, "      ");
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
