// The cost of one confirmed result on the finish screen, from the CR at the
// confirmation prompt to the moment the redrawn screen is shown (its output
// flushed, waiting for the next entry code): the record write and its sync,
// the ranking of the runner's class (1198 entries, half of them finished),
// the ranking's record rewrites and the drawing of the screen, whose bytes
// go through the real terminal layer as in a UTF-8 terminal. The places are
// synced after that, while the screen waits: "ready_us" is the time until
// the next key is read, that sync included. Measured against the smallest
// durable change the disk allows, one bare 114-byte write followed by
// fdatasync on the same file system, taken in the same run: one right after
// each commit, so both see the same disk.
// A second reference, the floor of a commit whose ranking moves everybody
// behind the new place: one write of the records of all finished runners
// (their places change) followed by fdatasync, also once per commit.
//
// Two orders of arrival: "random places" (each runner's result lands at a
// random place, so the places of everybody behind move and their records are
// rewritten by the ranking, as on race day), and "last place" (each runner is
// slower than all before, so the ranking rewrites nothing but fixed marks):
// the floor of a commit.
//
// The files are made in a fresh directory under PIVEX_BENCH_DIR (default: the
// current directory), on the disk the event would use.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/settings.h"
#include "console/console.h"
#include "finish/data_entry_screen.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/file_io.h"
#include "platform/key_definitions.h"
#include "platform/sjis_text.h"
#include "platform/terminal.h"
#include "results/class_ranking.h"
#include "results/record_batch.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "store/run_data_loader.h"
#include "store/startup_output.h"

namespace {

using namespace pivex;
using Clock = std::chrono::steady_clock;

constexpr int kFinishedBefore = 599;  // entries with a result before the run
constexpr int kCommits = 200;
constexpr char kCommitKey = '\r';

// Keys typed one at a time; the CR that confirms a result is marked so that
// the time from its delivery to the next key request can be taken.
class TimedKeys final : public platform::ConsoleIo {
 public:
  struct Press {
    unsigned char byte;
    bool commit;
  };
  std::deque<Press> presses;
  std::vector<double> commit_seconds;  // CR to the screen shown
  std::vector<double> ready_seconds;   // CR to the next key read
  std::function<void()> after_commit;  // the reference writes, outside the timed span

  unsigned char read_byte() override {
    const Clock::time_point now = Clock::now();
    if (timing_) {
      commit_seconds.push_back(std::chrono::duration<double>(flushed_at_ - started_).count());
      ready_seconds.push_back(std::chrono::duration<double>(now - started_).count());
      timing_ = false;
      if (after_commit) after_commit();
    }
    if (presses.empty()) std::abort();
    const Press p = presses.front();
    presses.pop_front();
    if (p.commit) {
      timing_ = true;
      started_ = Clock::now();
    }
    return p.byte;
  }
  bool byte_ready() override { return false; }
  void discard_typeahead() override {}
  // The screen goes out through the real terminal layer (translation,
  // picture, UTF-8), to /dev/null.
  void write(std::string_view bytes) override { screen_->write(bytes); }
  // The last flush before a key is read shows the whole screen.
  void flush() override {
    screen_->flush();
    flushed_at_ = Clock::now();
  }
  void set_screen(platform::ConsoleIo* screen) { screen_ = screen; }

  void type(const std::string& text, bool last_is_commit = false) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      presses.push_back({static_cast<unsigned char>(text[i]), last_is_commit && i + 1 == text.size()});
    }
  }

 private:
  bool timing_ = false;
  Clock::time_point started_;
  Clock::time_point flushed_at_;
  platform::ConsoleIo* screen_ = nullptr;
};

std::string clock_text(TimeValue t, int base_hour) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", base_hour + t / 3600, t / 60 % 60, t % 60);
  return text;
}

// Elapsed times spread over 40..100 minutes, the same in every run.
TimeValue elapsed_of(int n) { return static_cast<TimeValue>(2400 + (n * 7919) % 3600); }
TimeValue start_of(int n) { return static_cast<TimeValue>(3600 + 6 * (n - 1)); }

struct Race {
  explicit Race(const std::string& dir) {
    settings.quiet_mode = true;
    settings.printer.printer_type = PrinterType::None;
    settings.class_file_name = dir + "/CLASS.IN";
    settings.entry_file_name = dir + "/ENTRY.IN";
    settings.run_data_name = dir + "/RUN_DATA";
    std::string classes = "&BASE_TIME=9\r\n@M21,*,1,3:00\r\n";
    std::string entries;
    for (int n = 1; n <= MAX_ENTRIES; ++n) {
      entries += std::to_string(n) + "," + platform::to_sjis("山田 太郎") + ",,M21," +
                 clock_text(start_of(n), 9) + ",30," + platform::to_sjis("東京ＯＬクラブ") + ",\r\n";
    }
    write_file(settings.class_file_name, classes);
    write_file(settings.entry_file_name, entries);
    clear_event_data(event);
    run_data = std::make_unique<RunDataFile>(event, settings, files, out);
    if (open_run_data(*run_data) != 0) std::abort();

    // Half the field has finished already; the class is ranked.
    for (int n = 1; n <= kFinishedBefore; ++n) {
      if (find_entry(event, *run_data, static_cast<std::uint16_t>(n)) != ST_FOUND) std::abort();
      StageResult& part = event.current_record.stage[STAGE_PRE];
      part.elapsed = elapsed_of(n);
      part.finish = static_cast<TimeValue>(part.start + part.elapsed);
      part.status = STATUS_RECORDED;
      EntrySlot& slot = event.slot(event.current_record.slot_index);
      slot.finish[STAGE_PRE] = part.finish;
      slot.elapsed[STAGE_PRE] = part.elapsed;
      slot.status[STAGE_PRE] = part.status;
      if (run_data->write_entry_record() != 0) std::abort();
      --event.counters.remaining[STAGE_PRE];
      event.counters.latest_finish = std::max(event.counters.latest_finish, part.finish);
    }
    rank_class(event, *run_data, 1);
    if (run_data->sync() != 0) std::abort();
  }

  static void write_file(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
  }

  platform::PosixFileSystem files;
  Settings settings;
  CapturedStartupOutput out;
  Event event;
  std::unique_ptr<RunDataFile> run_data;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_CommitAgainstBareDurableWrite(benchmark::State& state) {
  const bool last_place = state.range(0) == 1;
  state.SetLabel(last_place ? "last place" : "random places");
  const char* base = std::getenv("PIVEX_BENCH_DIR");
  std::string dir = std::string(base != nullptr ? base : ".") + "/finish_bench.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("cannot make the bench directory");
    return;
  }
  auto race = std::make_unique<Race>(dir);
  const std::string bare_name = dir + "/BARE";
  const int bare = ::open(bare_name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  std::vector<unsigned char> record(ENTRY_RECORD_SIZE, 0x20);
  // The bare file has the size of a full RUN_DATA and is on the disk before
  // the measurement, so a bare write overwrites data as a commit does.
  const std::vector<unsigned char> image(1360 + ENTRY_RECORD_SIZE * (MAX_ENTRIES + 1), 0);
  if (bare < 0 || ::pwrite(bare, image.data(), image.size(), 0) != static_cast<ssize_t>(image.size()) ||
      ::fsync(bare) != 0) {
    state.SkipWithError("cannot prepare the bare file");
    return;
  }
  std::vector<double> bare_seconds;
  std::vector<double> floor_seconds;
  // The floor writes the event's own records, bytes as a commit writes them.
  std::vector<unsigned char> records(image.size());
  {
    const int run_data = ::open(race->settings.run_data_name.c_str(), O_RDONLY);
    if (run_data < 0 || ::pread(run_data, records.data(), records.size(), 0) != static_cast<ssize_t>(records.size())) {
      state.SkipWithError("cannot read the run data file");
      return;
    }
    ::close(run_data);
  }

  const int null_fd = ::open("/dev/null", O_RDWR);
  for (auto _ : state) {
    TimedKeys keys;
    platform::KeyDefinitionTable table;
    platform::Terminal terminal(table, true, null_fd, null_fd, true);
    keys.set_screen(&terminal);
    platform::FixedClock clock;
    Console console(keys, table, clock, false);
    Context ctx;
    ctx.settings = &race->settings;
    ctx.event = &race->event;
    ctx.run_data = race->run_data.get();
    ctx.console = &console;
    for (int i = 0; i < kCommits; ++i) {
      const int n = kFinishedBefore + 1 + i;
      keys.type(std::to_string(n * 10) + "\r");
      const TimeValue elapsed = last_place ? static_cast<TimeValue>(6000 + i) : elapsed_of(n);
      keys.type(clock_text(static_cast<TimeValue>(start_of(n) + elapsed), 9) + "\r");
      keys.type(std::string(1, kCommitKey), true);
    }
    keys.type("\x1b" "y\r");  // leave the screen

    // After each commit: a bare durable write, then the floor write of the
    // finished runners' records, on the same disk.
    const std::size_t floor_bytes = static_cast<std::size_t>(ENTRY_RECORD_SIZE) * (kFinishedBefore + kCommits / 2);
    bool failed = false;
    keys.after_commit = [&] {
      const std::size_t i = bare_seconds.size();
      const off_t offset = static_cast<off_t>(1360 + ENTRY_RECORD_SIZE * (1 + i % MAX_ENTRIES));
      auto t0 = Clock::now();
      failed |= ::pwrite(bare, record.data(), record.size(), offset) != static_cast<ssize_t>(record.size()) ||
                ::fdatasync(bare) != 0;
      bare_seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      t0 = Clock::now();
      failed |= ::pwrite(bare, records.data() + 1360 + ENTRY_RECORD_SIZE, floor_bytes, 1360 + ENTRY_RECORD_SIZE) !=
                    static_cast<ssize_t>(floor_bytes) ||
                ::fdatasync(bare) != 0;
      floor_seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    };
    data_entry_screen(ctx);
    if (failed) {
      state.SkipWithError("bare write failed");
      return;
    }
    state.SetIterationTime(median(keys.commit_seconds));
    state.counters["commit_us"] = median(keys.commit_seconds) * 1e6;
    state.counters["ready_us"] = median(keys.ready_seconds) * 1e6;
    state.counters["bare_us"] = median(bare_seconds) * 1e6;
    state.counters["ratio"] = median(keys.commit_seconds) / median(bare_seconds);
    state.counters["floor_us"] = median(floor_seconds) * 1e6;
    state.counters["floor_ratio"] = median(floor_seconds) / median(bare_seconds);
    state.counters["commits"] = static_cast<double>(keys.commit_seconds.size());

    // The ranking's own computation in the commit: ranking the class again
    // (as the commit does, without its list) once nothing has changed (no
    // record is rewritten, nothing is synced).
    std::vector<double> rank_seconds;
    for (int i = 0; i < 50; ++i) {
      RecordBatch batch(*race->run_data);
      const auto t0 = Clock::now();
      rank_class(race->event, batch, 1);
      rank_seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["rank_only_us"] = median(rank_seconds) * 1e6;
  }
  ::close(bare);
  ::close(null_fd);
  race.reset();
  for (const char* f : {"/BARE", "/RUN_DATA", "/RUN_DATA.lock", "/CLASS.IN", "/ENTRY.IN"}) {
    ::unlink((dir + f).c_str());
  }
  ::rmdir(dir.c_str());
}

BENCHMARK(BM_CommitAgainstBareDurableWrite)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
