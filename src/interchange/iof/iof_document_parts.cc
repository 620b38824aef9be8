#include "interchange/iof/iof_document_parts.h"

#include <algorithm>
#include <cstdio>

#include "interchange/iof/name_split.h"
#include "platform/sjis_text.h"
#include "results/class_ranking.h"
#include "store/event_store.h"

namespace pivex::iof {
namespace {

constexpr const char* kNamespace = kIofNamespace;

bool is_class(const ClassRecord& c) { return !c.is_end() && !c.is_free(); }

std::string date_text(const EventDay& d) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
  return date;
}

}  // namespace

std::string text(std::string_view sjis) { return xml_escape(platform::to_utf8(sjis)); }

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

bool has_no_start_only(const EntrySlot& slot, int k) {
  const auto s = static_cast<std::size_t>(k);
  return is_mark(slot.start[s]) && (slot.status[s] & STATUS_ANY_RESULT & ~STATUS_NO_START) == 0;
}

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

ClubIds club_ids(const RunDataSnapshot& snap) {
  std::vector<const EntryRecord*> by_number;
  for (int i = 1; i <= snap.entry_count; ++i) {
    const EntryRecord& r = snap.records[static_cast<std::size_t>(i)];
    if (r.entry_number != ENTRY_DELETED && r.entry_number != ENTRY_END) by_number.push_back(&r);
  }
  std::stable_sort(by_number.begin(), by_number.end(),
                   [](const EntryRecord* a, const EntryRecord* b) { return a->entry_number < b->entry_number; });
  ClubIds ids;
  for (const EntryRecord* r : by_number) {
    const std::string_view club = field_text(r->club);
    if (!club.empty() && ids.find(club) == ids.end()) ids.emplace(std::string(club), static_cast<int>(ids.size()) + 1);
  }
  return ids;
}

void append_root(std::string& xml, const char* root, const DocumentOptions& o, const char* status) {
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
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
}

void append_event(std::string& xml, const DocumentOptions& o) {
  const std::string name = xml_escape(o.event_name_utf8);
  const std::string date = date_text(o.day);
  xml += "  <Event>\n    <Name>" + name + "</Name>\n";
  xml += "    <StartTime><Date>" + date + "</Date></StartTime>\n";
  xml += "    <Race>\n      <RaceNumber>1</RaceNumber>\n      <Name>" + name + "</Name>\n";
  xml += "      <StartTime><Date>" + date + "</Date></StartTime>\n    </Race>\n  </Event>\n";
}

void append_class(std::string& xml, const Event& event, int n, const char* indent) {
  xml += indent;
  xml += "<Class><Id>" + std::to_string(n) + "</Id><Name>" + text(class_name(event.cls(n))) + "</Name></Class>\n";
}

void append_person(std::string& xml, const EntryRecord& r, const ClubIds& clubs, const char* indent) {
  const PersonName name = split_name(field_text(r.name), field_text(r.reading));
  xml += indent;
  xml += "<Person>\n";
  xml += indent;
  xml += "  <Id type=\"Pivex\">" + std::to_string(r.entry_number) + "</Id>\n";
  xml += indent;
  xml += "  <Name><Family>" + text(name.family) + "</Family><Given>" + text(name.given) + "</Given></Name>\n";
  xml += indent;
  xml += "</Person>\n";
  const std::string_view club = field_text(r.club);
  if (!club.empty()) {
    const auto id = clubs.find(club);
    xml += indent;
    xml += "<Organisation>";
    if (id != clubs.end()) xml += "<Id>" + std::to_string(id->second) + "</Id>";
    xml += "<Name>" + text(club) + "</Name></Organisation>\n";
  }
}

void append_control_cards(std::string& xml, const DocumentOptions& o, std::uint16_t entry_number, const char* indent) {
  if (o.cards == nullptr) return;
  for (const std::uint32_t card : o.cards->cards_of(entry_number)) {
    xml += indent;
    xml += "<ControlCard>" + std::to_string(card) + "</ControlCard>\n";
  }
}

std::string clock(const DocumentOptions& o, const Event& event, TimeValue v) {
  return iso_date_time(o.day, event.base_hour(), v);
}

}  // namespace pivex::iof
