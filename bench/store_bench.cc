// The event store at full capacity: 38 classes and 1198 entries.
//   store_bench --benchmark_filter=Import   creating RUN_DATA from the class and entry files
//   store_bench --benchmark_filter=Load     loading a full RUN_DATA at start
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/settings.h"
#include "support/memory_file_system.h"
#include "platform/sjis_text.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"

namespace pivex {
namespace {

// 19 finals (one per pair of preliminaries) and 19 preliminary classes.
std::string full_class_file() {
  std::string text = "&BASE_TIME=8\r\n";
  for (int i = 1; i <= 19; ++i) {
    text += "$F" + std::to_string(i) + ",10,13:00,60,*,3,6,1:30," + std::to_string(i * 100) + "\r\n";
    text += "@P" + std::to_string(i) + ",F" + std::to_string(i) + ",1,2:00\r\n";
  }
  return text;
}

std::string full_entry_file() {
  std::string text;
  const std::string name = platform::to_sjis("山田　太郎");
  const std::string reading = platform::to_sjis("やまだ たろう");
  const std::string club = platform::to_sjis("東京ＯＬクラブ");
  const std::string pref = platform::to_sjis("東京");
  for (int n = 1; n <= MAX_ENTRIES; ++n) {
    const int start = 9 * 3600 + n * 20;
    text += std::to_string(n) + "," + name + "," + reading + ",P" + std::to_string(1 + n % 19) + "," +
            std::to_string(start / 3600) + ":" + std::to_string(start / 60 % 60) + ":" +
            std::to_string(start % 60) + ",30," + club + "," + pref + "\r\n";
  }
  return text;
}

struct Files {
  platform::MemoryFileSystem memory;
  Settings settings;
  Files() {
    settings.quiet_mode = true;
    memory.set("CLASS.IN", full_class_file());
    memory.set("ENTRY.IN", full_entry_file());
  }
};

int open(platform::FileSystem& files, const Settings& settings) {
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  CapturedStartupOutput out;
  RunDataFile file(*event, settings, files, out);
  const int status = open_run_data(file, *event, settings, files, out);
  benchmark::DoNotOptimize(event->counters.starters[0]);
  // Every run must hold the whole event: 38 classes, 1198 starters.
  if (status == 0 && (event->counters.starters[0] != MAX_ENTRIES || event->cls(MAX_CLASSES).is_end())) return -1;
  return status;
}

void BM_ImportFullEventInMemory(benchmark::State& state) {
  Files f;
  for (auto _ : state) {
    f.memory.remove("RUN_DATA");
    if (open(f.memory, f.settings) != 0) state.SkipWithError("import failed");
  }
}
BENCHMARK(BM_ImportFullEventInMemory)->Unit(benchmark::kMillisecond);

void BM_LoadFullEventInMemory(benchmark::State& state) {
  Files f;
  open(f.memory, f.settings);
  for (auto _ : state) {
    if (open(f.memory, f.settings) != 0) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadFullEventInMemory)->Unit(benchmark::kMillisecond);

// The same on the real disk of a scratch folder (import includes its syncs).
struct DiskFiles {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pivex_bench_" + std::to_string(getpid()));
  Settings settings;
  platform::PosixFileSystem disk;
  DiskFiles() {
    std::filesystem::create_directories(dir);
    Files f;
    settings.quiet_mode = true;
    settings.class_file_name = (dir / "CLASS.IN").string();
    settings.entry_file_name = (dir / "ENTRY.IN").string();
    settings.run_data_name = (dir / "RUN_DATA").string();
    int error = 0;
    auto c = disk.create(settings.class_file_name, error);
    const std::string cls = f.memory.contents("CLASS.IN"), ent = f.memory.contents("ENTRY.IN");
    c->write_at(0, reinterpret_cast<const std::uint8_t*>(cls.data()), cls.size());
    auto e = disk.create(settings.entry_file_name, error);
    e->write_at(0, reinterpret_cast<const std::uint8_t*>(ent.data()), ent.size());
  }
  ~DiskFiles() { std::filesystem::remove_all(dir); }
};

void BM_ImportFullEventOnDisk(benchmark::State& state) {
  DiskFiles f;
  for (auto _ : state) {
    f.disk.remove(f.settings.run_data_name);
    if (open(f.disk, f.settings) != 0) state.SkipWithError("import failed");
  }
}
BENCHMARK(BM_ImportFullEventOnDisk)->Unit(benchmark::kMillisecond);

void BM_LoadFullEventOnDisk(benchmark::State& state) {
  DiskFiles f;
  open(f.disk, f.settings);
  for (auto _ : state) {
    if (open(f.disk, f.settings) != 0) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadFullEventOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pivex

BENCHMARK_MAIN();
