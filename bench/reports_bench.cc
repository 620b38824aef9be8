// Every report of the participant-output menu for all classes of an event at
// capacity (38 classes, 1198 entries), written to a report file on the disk,
// with the run data file on the disk as well: each report line reads its
// entry's record from RUN_DATA, as on race day.
//
//   build/reports_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/settings.h"
#include "console/console.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/file_io.h"
#include "platform/key_definitions.h"
#include "platform/sjis_text.h"
#include "reports/award_lists.h"
#include "reports/output_channel.h"
#include "reports/report_prompts.h"
#include "reports/report_run.h"
#include "reports/result_lists.h"
#include "results/class_ranking.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"
#include "store/class_selector.h"

namespace pivex {
namespace {

constexpr int kPreClasses = 30;
constexpr int kFinalClasses = 8;

// A console nobody types on: polls find no key, output goes nowhere.
class SilentConsole final : public platform::ConsoleIo {
 public:
  unsigned char read_byte() override { return 0x0D; }
  bool byte_ready() override { return false; }
  void discard_typeahead() override {}
  void write(std::string_view) override {}
  void flush() override {}
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "reports_bench: %s\n", what);
  std::abort();
}

std::string sjis_file(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += platform::to_sjis(l) + "\r\n";
  return out;
}

struct CapacityEvent {
  CapacityEvent() : dir(std::filesystem::temp_directory_path() / ("pivex_reports_bench_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    settings.quiet_mode = true;
    settings.class_file_name = (dir / "CLASS.IN").string();
    settings.entry_file_name = (dir / "ENTRY.IN").string();
    settings.run_data_name = (dir / "RUN_DATA").string();
    report_name = (dir / "LIST.TXT").string();

    std::vector<std::string> classes{"&BASE_TIME=8"};
    for (int f = 1; f <= kFinalClasses; ++f) {
      char line[64];
      std::snprintf(line, sizeof line, "$F%d,10,13:%02d,60,*,6,3,2:00,%d", f, f * 5, f * 100 + 1);
      classes.push_back(line);
    }
    for (int c = 1; c <= kPreClasses; ++c) {
      char line[64];
      std::snprintf(line, sizeof line, "@C%02d,F%d,%d,1:30", c, (c - 1) % kFinalClasses + 1, (c - 1) / kFinalClasses + 1);
      classes.push_back(line);
    }
    std::vector<std::string> entries;
    for (int n = 1; n <= MAX_ENTRIES; ++n) {
      char line[160];
      const int c = (n - 1) % kPreClasses + 1;
      const int start = 30 * 60 + n * 7;  // seconds after 8:00
      std::snprintf(line, sizeof line, "%d,選手 %04d,せんしゅ　きょうこ,C%02d,%d:%02d:%02d,%d,クラブ%02d,東京", n, n, c,
                    8 + start / 3600, start / 60 % 60, start % 60, 18 + n % 50, n % 40);
      entries.push_back(line);
    }
    files.remove(settings.run_data_name);
    std::FILE* cf = std::fopen(settings.class_file_name.c_str(), "wb");
    const std::string ct = sjis_file(classes);
    std::fwrite(ct.data(), 1, ct.size(), cf);
    std::fclose(cf);
    std::FILE* ef = std::fopen(settings.entry_file_name.c_str(), "wb");
    const std::string et = sjis_file(entries);
    std::fwrite(et.data(), 1, et.size(), ef);
    std::fclose(ef);
    clear_event_data(event);
    run_data = std::make_unique<RunDataFile>(event, settings, files, out);
    if (open_run_data(*run_data, event, settings, files, out) != 0) fail(("cannot create the run data file: " + out.errors).c_str());
    add_results();
  }

  ~CapacityEvent() {
    run_data.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Results of every status; the first ten of each class also run a final.
  void add_results() {
    for (int slot = 1; slot <= MAX_ENTRIES; ++slot) {
      if (run_data->read_entry_record(slot) != ST_FOUND) fail("cannot read a record");
      EntryRecord& rec = event.current_record;
      StageResult& pre = rec.stage[STAGE_PRE];
      const int kind = slot % 20;
      if (kind == 1) {
        pre.status = STATUS_RECORDED | STATUS_DNF;
        pre.finish = pre.elapsed = MARK_DNF;
      } else if (kind == 2) {
        pre.status = STATUS_DNS;
        pre.finish = pre.elapsed = MARK_DNS;
      } else if (kind == 3) {
        pre.status = STATUS_RECORDED | STATUS_PENALTY;
        pre.finish = pre.elapsed = MARK_PENALTY + 2;
      } else if (kind != 4) {  // kind 4 is still out
        pre.status = STATUS_RECORDED;
        pre.elapsed = static_cast<TimeValue>(35 * 60 + (slot * 37) % 3000);
        pre.finish = static_cast<TimeValue>(pre.start + pre.elapsed);
      }
      if (slot <= kPreClasses * 10 && kind > 4) {
        StageResult& fin = rec.stage[STAGE_FINAL];
        fin.class_index = static_cast<std::uint8_t>((pre.class_index - 1 - kFinalClasses) % kFinalClasses + 1);
        fin.start = static_cast<TimeValue>(5 * 3600 + slot * 60 % 3600);
        if (slot % 3 != 0) {
          fin.status = STATUS_RECORDED;
          fin.elapsed = static_cast<TimeValue>(40 * 60 + slot % 1200);
          fin.finish = static_cast<TimeValue>(fin.start + fin.elapsed);
        }
      }
      if (run_data->write_entry_record() != 0) fail("cannot write a record");
    }
    run_data.reset();
    event = Event{};
    clear_event_data(event);
    run_data = std::make_unique<RunDataFile>(event, settings, files, out);
    if (open_run_data(*run_data, event, settings, files, out) != 0) fail("cannot load the run data file");
  }

  std::filesystem::path dir;
  Settings settings;
  platform::PosixFileSystem files;
  CapturedStartupOutput out;
  Event event;
  std::unique_ptr<RunDataFile> run_data;
  std::string report_name;
};

struct Harness {
  Harness() : console(io, keys, clock, true) {
    ctx.settings = &ev->settings;
    ctx.event = &ev->event;
    ctx.run_data = ev->run_data.get();
    ctx.files = &ev->files;
    ctx.console = &console;
    ctx.report_prompts = &prompts;
  }

  // One report into the report file: open, every class, close.
  std::size_t write_report(ReportFormatter formatter, const char* title, bool per_class = true,
                           std::uint16_t whole = 0) {
    ev->files.remove(ev->report_name);
    OutputChannel out(ctx);
    std::string destination = ev->report_name;
    if (out.output_open(destination, title) != 0) fail("cannot open the report file");
    ReportRun run{ctx, out};
    if (per_class) {
      std::string all = "*";
      for (int i = next_matching_class(ev->event.class_area, 0, all, SEL_ANY); is_class_index(i);
           i = next_matching_class(ev->event.class_area, i, all, SEL_ANY)) {
        formatter(run, static_cast<std::uint16_t>(i));
      }
    } else {
      formatter(run, whole);
    }
    if (out.output_close("") != 0) fail("cannot write the report file");
    return static_cast<std::size_t>(ev->files.file_size(destination));
  }

  std::unique_ptr<CapacityEvent> ev = std::make_unique<CapacityEvent>();
  SilentConsole io;
  platform::KeyDefinitionTable keys;
  platform::FixedClock clock;
  Console console;
  ReportPrompts prompts;
  Context ctx;
};

Harness& harness() {
  static Harness h;  // built once for all benchmarks of the run
  return h;
}

void run_report(benchmark::State& state, ReportFormatter formatter, bool per_class, std::uint16_t whole) {
  Harness& h = harness();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = h.write_report(formatter, "", per_class, whole);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.counters["entries"] = MAX_ENTRIES;
}

StatusCode not_returned_formatter(ReportRun& run, std::uint16_t) { return format_not_returned(run); }

void BM_ParticipantList(benchmark::State& s) { run_report(s, format_participant_list, true, 0); }
void BM_TwoStageList(benchmark::State& s) { run_report(s, format_two_stage_list, true, 0); }
void BM_FlashList(benchmark::State& s) { run_report(s, format_flash_list, true, 0); }
void BM_RomajiList(benchmark::State& s) { run_report(s, format_romaji_list, true, 0); }
void BM_AwardList(benchmark::State& s) { run_report(s, format_award_list, true, 0); }
void BM_AwardList2(benchmark::State& s) { run_report(s, format_award_list2, true, 0); }
void BM_NotReturned(benchmark::State& s) { run_report(s, not_returned_formatter, false, 0); }
void BM_FinishTimesPre(benchmark::State& s) { run_report(s, format_finish_time_list, false, SEL_PRE); }
void BM_FinishTimesFinal(benchmark::State& s) { run_report(s, format_finish_time_list, false, SEL_FINAL); }

// The whole participant menu, one report after the other.
void BM_WholeParticipantMenu(benchmark::State& state) {
  Harness& h = harness();
  for (auto _ : state) {
    for (ReportFormatter f : {format_participant_list, format_two_stage_list, format_flash_list, format_romaji_list,
                              format_award_list, format_award_list2}) {
      h.write_report(f, "");
    }
    h.write_report(not_returned_formatter, "", false);
    h.write_report(format_finish_time_list, "", false, SEL_PRE);
    h.write_report(format_finish_time_list, "", false, SEL_FINAL);
  }
}

BENCHMARK(BM_ParticipantList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoStageList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RomajiList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwardList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwardList2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotReturned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishTimesPre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishTimesFinal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeParticipantMenu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pivex

BENCHMARK_MAIN();
