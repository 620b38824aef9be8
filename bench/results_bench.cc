// Ranking and final start-time calculation at the event's capacity.
//
//   rank_class on one class of N entries (random results, about one in six
//   still out): nothing changed since the last ranking, and every place new
//   (each placed record read and rewritten; `file_writes` counts the write
//   calls, one per stretch of records); with the run data file in memory
//   and on the disk.
//   compute_final_starts for an event of 38 classes and 1198 entries: 30
//   preliminary classes feeding four chains of two finals, run for each chain
//   as the final-time screen does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "core/settings.h"
#include "support/memory_file_system.h"
#include "results/class_ranking.h"
#include "results/final_starts.h"
#include "store/event.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "store/run_data_format.h"
#include "entries/startup_dialogue.h"

namespace pivex {
namespace {

class QuietOutput final : public StartupDialogue {
 public:
  void print(std::string_view) override {}
  void print_error(std::string_view) override {}
  void wait_key() override {}
};

/// An event loaded from a run data file built from its records.
struct BenchEvent {
  explicit BenchEvent(platform::FileSystem& fs) : files(fs) {
    settings.quiet_mode = true;
    clear_event_data(event);
  }

  int add_class(const std::string& name, bool final, std::uint8_t next) {
    const int index = ++classes;
    ClassRecord& c = event.cls(index);
    set_class_name(c, name);
    c.flags = final ? CLASS_FINAL : 0;
    c.next_class = next;
    c.time_limit = 0xEFFF;
    return index;
  }

  void add_entry(int cls, std::mt19937& rng) {
    EntryRecord r;
    r.slot_index = static_cast<std::uint16_t>(++entries);
    r.entry_number = static_cast<std::uint16_t>(entries);
    StageResult& s = r.stage[0];
    s.class_index = static_cast<std::uint8_t>(cls);
    s.start = static_cast<TimeValue>(3600 + rng() % 7200);
    const unsigned kind = rng() % 100;
    if (kind < 16) {
      s.status = 0;  // still out
    } else if (kind < 22) {
      s.status = STATUS_RECORDED | STATUS_DNF;
      s.finish = s.elapsed = MARK_DNF;
    } else {
      s.status = STATUS_RECORDED;
      s.elapsed = static_cast<TimeValue>(1800 + rng() % 2400);
      s.finish = static_cast<TimeValue>(s.start + s.elapsed);
    }
    r.stage[1] = {0, 0, MARK_FINAL_OPEN, 0, 0, 0};
    const EntryRecordBytes bytes = encode_entry_record(r);
    image.append(bytes.begin(), bytes.end());
  }

  void open(const std::string& name) {
    settings.run_data_name = name;
    const ClassAreaBytes area = encode_class_area(event.class_area);
    std::string file(area.begin(), area.end());
    file.append(ENTRY_RECORD_SIZE, '\0');
    file += image;
    if (auto* memory = dynamic_cast<platform::MemoryFileSystem*>(&files)) {
      memory->set(name, file);
    } else {
      std::FILE* f = std::fopen(name.c_str(), "wb");
      std::fwrite(file.data(), 1, file.size(), f);
      std::fclose(f);
    }
    run_data = std::make_unique<RunDataFile>(event, settings, files, output);
    if (open_run_data(*run_data, event, settings, files, output) != 0) std::abort();
    event.counters.latest_finish = 3600 + 7200 + 1800;
  }

  platform::FileSystem& files;
  Settings settings;
  QuietOutput output;
  Event event;
  std::unique_ptr<RunDataFile> run_data;
  std::string image;
  int classes = 0;
  int entries = 0;
};

std::unique_ptr<BenchEvent> one_class(platform::FileSystem& fs, int count, const std::string& name) {
  auto bench = std::make_unique<BenchEvent>(fs);
  std::mt19937 rng(7);
  const int cls = bench->add_class("M21", false, NEXT_NONE);
  for (int n = 0; n < count; ++n) bench->add_entry(cls, rng);
  bench->open(name);
  return bench;
}

void clear_places(Event& event, int count) {
  for (int i = 1; i <= count; ++i) event.slot(i).place[0] = 0;
}

void BM_RankClassUnchanged(benchmark::State& state) {
  platform::MemoryFileSystem fs;
  const int count = static_cast<int>(state.range(0));
  auto bench = one_class(fs, count, "RUN_DATA");
  rank_class(bench->event, *bench->run_data, 1);
  const int writes = fs.writes();
  for (auto _ : state) benchmark::DoNotOptimize(rank_class(bench->event, *bench->run_data, 1));
  state.SetComplexityN(count);
  state.counters["file_writes"] = static_cast<double>(fs.writes() - writes) / static_cast<double>(state.iterations());
}

void BM_RankClassAllPlacesNew(benchmark::State& state) {
  platform::MemoryFileSystem fs;
  const int count = static_cast<int>(state.range(0));
  auto bench = one_class(fs, count, "RUN_DATA");
  const int writes = fs.writes();
  for (auto _ : state) {
    state.PauseTiming();
    clear_places(bench->event, count);
    state.ResumeTiming();
    benchmark::DoNotOptimize(rank_class(bench->event, *bench->run_data, 1));
  }
  state.SetComplexityN(count);
  state.counters["file_writes"] = static_cast<double>(fs.writes() - writes) / static_cast<double>(state.iterations());
}

void BM_RankClassAllPlacesNewOnDisk(benchmark::State& state) {
  platform::PosixFileSystem fs;
  const int count = static_cast<int>(state.range(0));
  const std::string name = "/tmp/pivex_results_bench_" + std::to_string(getpid());
  {
    auto bench = one_class(fs, count, name);
    for (auto _ : state) {
      state.PauseTiming();
      clear_places(bench->event, count);
      state.ResumeTiming();
      benchmark::DoNotOptimize(rank_class(bench->event, *bench->run_data, 1));
    }
  }
  std::remove(name.c_str());
  std::remove((name + ".lock").c_str());
}

/// 30 preliminary classes into four chains of two finals (interval starts in
/// two of them), 1198 entries.
std::unique_ptr<BenchEvent> full_event(platform::FileSystem& fs) {
  auto bench = std::make_unique<BenchEvent>(fs);
  std::mt19937 rng(11);
  for (int chain = 0; chain < 4; ++chain) {
    const int first = bench->add_class("A" + std::to_string(chain), true, 0);
    const int second = bench->add_class("B" + std::to_string(chain), true, NEXT_ALL);
    ClassRecord& a = bench->event.cls(first);
    a.next_class = static_cast<std::uint8_t>(second);
    a.qualify_places = 10;
    a.start_time = 5 * 3600;
    a.start_interval() = chain % 2 == 0 ? 60 : 0;
    bench->event.cls(second).start_time = 6 * 3600;
  }
  for (int p = 0; p < 30; ++p) {
    const int cls = bench->add_class("P" + std::to_string(p), false, static_cast<std::uint8_t>(1 + 2 * (p % 4)));
    bench->event.cls(cls).advance_order = static_cast<std::uint16_t>(p % 3);
  }
  for (int n = 0; n < MAX_ENTRIES; ++n) bench->add_entry(9 + n % 30, rng);
  bench->open("RUN_DATA");
  return bench;
}

void BM_ComputeFinalStartsAtCapacity(benchmark::State& state) {
  platform::MemoryFileSystem fs;
  auto bench = full_event(fs);
  const int writes = fs.writes();
  for (auto _ : state) {
    for (int chain = 0; chain < 4; ++chain) {
      benchmark::DoNotOptimize(compute_final_starts(bench->event, *bench->run_data, 1 + 2 * chain));
    }
  }
  state.counters["final_starters"] = bench->event.counters.starters[1];
  state.counters["file_writes"] = static_cast<double>(fs.writes() - writes) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RankClassUnchanged)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1198)->Complexity();
BENCHMARK(BM_RankClassAllPlacesNew)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1198)->Complexity();
BENCHMARK(BM_RankClassAllPlacesNewOnDisk)->Arg(1198)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeFinalStartsAtCapacity)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivex

BENCHMARK_MAIN();
