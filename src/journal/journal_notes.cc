#include "journal/journal_notes.h"

#include <array>

#include "platform/sjis_text.h"
#include "store/event_store.h"
#include "journal/journal.h"
#include "store/run_data_file.h"
#include "timeutil/time_format.h"

namespace pivex {

namespace {


bool is_entry(std::uint16_t number) { return number != ENTRY_END && number != ENTRY_DELETED; }

// The fixed words of the journal, turned into Shift-JIS once.
struct Words {
  std::string arrow = platform::to_sjis(" → ");
  std::string finish = platform::to_sjis("着 ");
  std::string elapsed = platform::to_sjis(" 所要 ");
  std::string place = platform::to_sjis("位");
  std::string fixed = platform::to_sjis(" 確定");
  std::string reference = platform::to_sjis(" 参考");
  std::string dnf = platform::to_sjis("棄権");
  std::string dns = platform::to_sjis("欠席");
  std::string dnq = platform::to_sjis("失格");
  std::string penalty = platform::to_sjis("ペナ");
  std::string out = platform::to_sjis("未着");
  std::string cancelled = platform::to_sjis("取消");
  std::string processed = platform::to_sjis("処理済 ");
  std::string start = platform::to_sjis("スタート ");
  std::string none = platform::to_sjis("なし");
  std::string options = platform::to_sjis(" オプション ");
};

const Words& words() {
  static const Words w;
  return w;
}

std::string clock_text(TimeValue t, int base_hour) {
  const TimeText text = format_time(t, base_hour, 2);
  return std::string(text.view());
}

std::string class_of(const Event& event, std::uint8_t index) {
  if (index < 1 || index > MAX_CLASSES) return {};
  return std::string(class_name(event.cls(index)));
}

JournalFacts facts_of(const Event& event, const EntryRecord& record, int stage) {
  JournalFacts f;
  f.entry_number = record.entry_number == ENTRY_DELETED ? 0 : record.entry_number;
  f.class_name = class_of(event, record.stage[static_cast<std::size_t>(stage)].class_index);
  f.stage = stage;
  f.name = std::string(field_text(record.name));
  return f;
}

bool is_status_result(const StageResult& part) {
  return (part.status & (STATUS_DNF | STATUS_DNS | STATUS_DNQ | STATUS_PENALTY | STATUS_REFERENCE)) != 0;
}

std::string start_text(TimeValue t, int base_hour) {
  if (t == MARK_FINAL_OPEN || t == MARK_NONE || t == 0 || is_mark(t)) return words().none;
  return clock_text(t, base_hour);
}

void note_field(Journal* journal, const char* action, const JournalFacts& base, const char* field,
                const std::string& before, const std::string& after) {
  if (before == after) return;
  JournalFacts f = base;
  f.detail = platform::to_sjis(field) + ": " + before + words().arrow + after;
  journal->record(action, f);
}

}  // namespace

std::string describe_stage_result(const StageResult& part, int base_hour) {
  const Words& w = words();
  if (still_out(part.status)) return w.out;
  std::string text;
  if ((part.status & STATUS_DNS) != 0) {
    text = w.dns;
  } else if ((part.status & STATUS_DNF) != 0) {
    text = w.dnf;
  } else if ((part.status & STATUS_DNQ) != 0) {
    text = w.dnq;
  } else {
    if ((part.status & STATUS_PENALTY) != 0 && part.elapsed >= MARK_PENALTY && part.elapsed < MARK_DNF) {
      text = w.penalty + std::to_string(part.elapsed - MARK_PENALTY) + " ";
    }
    if (!is_mark(part.finish)) text += w.finish + clock_text(part.finish, base_hour);
    if (!is_mark(part.elapsed)) text += w.elapsed + clock_text(part.elapsed, 0);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (part.place > 0) text += " " + std::to_string(part.place) + w.place;
  if ((part.status & STATUS_REFERENCE) != 0) text += w.reference;
  if ((part.status & STATUS_PLACE_FIXED) != 0) text += w.fixed;
  return text;
}

void note_committed_result(Journal* journal, const Event& event, const EntryRecord& record, int stage,
                           const StageResult& before) {
  if (journal == nullptr) return;
  const StageResult& after = record.stage[static_cast<std::size_t>(stage)];
  JournalFacts f = facts_of(event, record, stage);
  f.detail = describe_stage_result(after, event.base_hour());
  if (!still_out(before.status)) {
    f.detail = describe_stage_result(before, event.base_hour()) + words().arrow + f.detail;
  }
  journal->record(is_status_result(after) || is_status_result(before) ? "STATUS" : "RESULT", f);
}

void note_cancelled_result(Journal* journal, const Event& event, const EntryRecord& record, int stage,
                           const StageResult& before) {
  if (journal == nullptr) return;
  JournalFacts f = facts_of(event, record, stage);
  f.detail = describe_stage_result(before, event.base_hour()) + words().arrow + words().cancelled;
  journal->record("CANCEL", f);
}

void note_absent(Journal* journal, const Event& event, const EntryRecord& record, int stage) {
  if (journal == nullptr) return;
  JournalFacts f = facts_of(event, record, stage);
  f.detail = words().out + words().arrow + words().dns;
  journal->record("ABSENT", f);
}

void note_processed_time(Journal* journal, const Event& event, TimeValue before, TimeValue after) {
  if (journal == nullptr || before == after) return;
  JournalFacts f;
  f.detail = words().processed + start_text(before, event.base_hour()) + words().arrow +
             start_text(after, event.base_hour());
  journal->record("PROCESSED", f);
}

bool kept_record_of(Event& event, RunDataFile& file, int slot, EntryRecord& out) {
  const EntryRecord current = event.current_record;
  const bool found = file.read_kept_entry_record(slot) == ST_FOUND;
  if (found) out = event.current_record;
  event.current_record = current;
  return found;
}

void note_final_starts(Journal* journal, Event& event, RunDataFile& file,
                       const std::array<EntrySlot, SLOT_COUNT>& before) {
  if (journal == nullptr) return;
  for (int s = 1; s <= MAX_ENTRIES; ++s) {
    const EntrySlot& now = event.slot(s);
    const EntrySlot& was = before[static_cast<std::size_t>(s)];
    if (!is_entry(now.entry_number)) continue;
    const TimeValue t_now = now.start[STAGE_FINAL];
    const TimeValue t_was = was.start[STAGE_FINAL];
    if (t_now == t_was && now.class_index[STAGE_FINAL] == was.class_index[STAGE_FINAL]) continue;
    JournalFacts f;
    f.entry_number = now.entry_number;
    f.stage = STAGE_FINAL;
    EntryRecord record;
    if (kept_record_of(event, file, s, record)) f.name = std::string(field_text(record.name));
    const bool entered = !is_mark(t_now) && t_now != 0;
    f.class_name = class_of(event, entered ? now.class_index[STAGE_FINAL] : was.class_index[STAGE_FINAL]);
    f.detail = words().start + start_text(t_was, event.base_hour()) + words().arrow +
               start_text(t_now, event.base_hour());
    journal->record(entered ? "FINAL" : "WITHDRAWN", f);
  }
}

void note_entry_change(Journal* journal, const Event& event, const EntryRecord& before, bool existed,
                       const EntryRecord& after, bool removed) {
  if (journal == nullptr) return;
  JournalFacts base = facts_of(event, removed ? before : after, STAGE_PRE);
  base.stage = -1;
  if (removed) {
    base.entry_number = before.entry_number;
    journal->record("ENTRY_DELETE", base);
    return;
  }
  if (!existed) {
    base.detail = std::string(field_text(after.club));
    journal->record("ENTRY_NEW", base);
    return;
  }
  const int h = event.base_hour();
  note_field(journal, "ENTRY", base, "番号", std::to_string(before.entry_number), std::to_string(after.entry_number));
  note_field(journal, "ENTRY", base, "名前", std::string(field_text(before.name)), std::string(field_text(after.name)));
  note_field(journal, "ENTRY", base, "ふりがな", std::string(field_text(before.reading)),
             std::string(field_text(after.reading)));
  for (int k = 0; k < STAGES; ++k) {
    const auto i = static_cast<std::size_t>(k);
    JournalFacts staged = base;
    staged.stage = k;
    note_field(journal, "ENTRY", staged, "クラス", class_of(event, before.stage[i].class_index),
               class_of(event, after.stage[i].class_index));
    note_field(journal, "ENTRY", staged, "スタート", start_text(before.stage[i].start, h),
               start_text(after.stage[i].start, h));
    note_field(journal, "ENTRY", staged, "結果", describe_stage_result(before.stage[i], h),
               describe_stage_result(after.stage[i], h));
  }
  note_field(journal, "ENTRY", base, "年齢", std::to_string(before.age), std::to_string(after.age));
  note_field(journal, "ENTRY", base, "所属", std::string(field_text(before.club)), std::string(field_text(after.club)));
  note_field(journal, "ENTRY", base, "県名", std::string(field_text(before.prefecture)),
             std::string(field_text(after.prefecture)));
}

void note_class_change(Journal* journal, const ClassArea& before, const ClassArea& after) {
  if (journal == nullptr) return;
  for (int c = 1; c <= MAX_CLASSES; ++c) {
    const ClassRecord& b = before.classes[static_cast<std::size_t>(c)];
    const ClassRecord& a = after.classes[static_cast<std::size_t>(c)];
    const bool b_used = !b.is_end() && !b.is_free();
    const bool a_used = !a.is_end() && !a.is_free();
    if (!b_used && !a_used) continue;
    JournalFacts base;
    base.class_name = std::string(a_used ? class_name(a) : class_name(b));
    auto num = [](unsigned v) { return std::to_string(v); };
    const std::string gone = words().none;
    note_field(journal, "CLASS", base, "クラス名", b_used ? std::string(class_name(b)) : gone,
               a_used ? std::string(class_name(a)) : gone);
    if (!b_used || !a_used) continue;
    note_field(journal, "CLASS", base, "次クラス", num(b.next_class), num(a.next_class));
    note_field(journal, "CLASS", base, "種別", num(b.flags & CLASS_FINAL), num(a.flags & CLASS_FINAL));
    note_field(journal, "CLASS", base, "表彰", num(b.award_places), num(a.award_places));
    note_field(journal, "CLASS", base, "入賞", num(b.prize_places), num(a.prize_places));
    note_field(journal, "CLASS", base, "制限時間", num(b.time_limit), num(a.time_limit));
    note_field(journal, "CLASS", base, "通過順位", num(b.qualify_places), num(a.qualify_places));
    note_field(journal, "CLASS", base, "開始時刻", num(b.start_time), num(a.start_time));
    note_field(journal, "CLASS", base, "間隔/順序", num(b.advance_order), num(a.advance_order));
    note_field(journal, "CLASS", base, "先頭ゼッケン", num(b.first_bib), num(a.first_bib));
  }
}

void note_program_start(Journal* journal, std::string_view version, std::string_view options,
                        int places_rewritten) {
  if (journal == nullptr) return;
  JournalFacts f;
  f.detail = std::string(version) + words().options + (options.empty() ? words().none : std::string(options)) +
             platform::to_sjis(" 順位再計算 ") + std::to_string(places_rewritten) + platform::to_sjis(" 件");
  journal->record("START", f);
}

void note_program_end(Journal* journal) {
  if (journal == nullptr) return;
  journal->record("END", {});
}

void note_places_rederived(Journal* journal, int records) {
  note_repair(journal, platform::to_sjis("順位を再計算 ") + std::to_string(records) + platform::to_sjis(" 件"));
}

void note_repair(Journal* journal, std::string_view what) {
  if (journal == nullptr) return;
  JournalFacts f;
  f.detail = std::string(what);
  journal->record("REPAIR", f);
}

}  // namespace pivex
