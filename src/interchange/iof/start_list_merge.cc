#include "interchange/iof/start_list_merge.h"

namespace pivex::iof {
namespace {

bool same_person(const IofEntry& a, const IofEntry& b) {
  if (!a.pivex_id.empty() && a.pivex_id == b.pivex_id) return true;
  if (!a.person_id.empty() && a.person_id == b.person_id) return true;
  if (!a.entry_id.empty() && a.entry_id == b.entry_id) return true;
  return a.person_id.empty() && a.pivex_id.empty() && !a.family.empty() && a.family == b.family &&
         a.given == b.given && !a.classes.empty() && !b.classes.empty() && a.classes[0] == b.classes[0];
}

std::string who(const IofEntry& e) { return e.family + (e.given.empty() ? "" : " " + e.given); }

}  // namespace

void merge_start_list(IofEntryList& entries, const IofEntryList& starts, std::vector<std::string>& notes) {
  std::vector<char> matched(entries.entries.size(), 0);
  for (const IofEntry& s : starts.entries) {
    IofEntry* target = nullptr;
    for (std::size_t i = 0; i < entries.entries.size() && target == nullptr; ++i) {
      if (matched[i] == 0 && same_person(s, entries.entries[i])) {
        target = &entries.entries[i];
        matched[i] = 1;
      }
    }
    if (target == nullptr) {
      IofEntry added = s;
      added.position = entries.entries.size() + 1;
      entries.entries.push_back(added);
      matched.push_back(1);
      notes.push_back("注意: スタートリストの " + std::to_string(s.position) + " 番目の PersonStart (" + who(s) +
                      ") はエントリリストにありません: そのまま加えます");
      continue;
    }
    if (!target->start_time.empty() && !s.start_time.empty() && target->start_time != s.start_time) {
      notes.push_back("注意: " + who(*target) + ": エントリリストのスタート時刻 " + target->start_time +
                      " をスタートリストの " + s.start_time + " にします");
      target->start_time = s.start_time;
    }
    if (target->start_time.empty()) target->start_time = s.start_time;
    if (target->bib.empty()) target->bib = s.bib;
    if (target->card.empty()) target->card = s.card;
    if (target->classes.empty()) {
      target->classes = s.classes;
      target->class_short_names = s.class_short_names;
    }
  }
}

}  // namespace pivex::iof
