// Interchange export at capacity: 38 classes, 1198 entries, most with a result.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "reports/iof/iof_documents.h"
#include "store/event_store.h"
#include "store/run_data_format.h"

namespace {

using namespace pivex;

// A run data image at capacity: classes 1..38 (the last 8 finals), entries
// spread over the 30 preliminary classes, random results, a few still out.
std::string capacity_image() {
  auto event = std::make_unique<Event>();
  clear_event_data(*event);
  for (int n = 1; n <= MAX_CLASSES; ++n) {
    char name[10];
    std::snprintf(name, sizeof name, "C%02d", n);
    set_class_name(event->cls(n), name);
    event->cls(n).time_limit = 7200;
    if (n > 30) {
      event->cls(n).flags = CLASS_FINAL;
      event->cls(n).first_bib = 101;
    }
  }
  const auto area = encode_class_area(event->class_area);
  std::string image(area.begin(), area.end());
  image.append(ENTRY_RECORD_SIZE, '\0');
  std::mt19937 rng(7);
  for (int i = 1; i <= MAX_ENTRIES; ++i) {
    EntryRecord r;
    r.slot_index = static_cast<std::uint16_t>(i);
    r.entry_number = static_cast<std::uint16_t>(i);
    std::snprintf(r.name.data(), r.name.size(), "\x8E\x52\x93\x63\x81\x40%04d", i);  // 山田　nnnn
    std::snprintf(r.club.data(), r.club.size(), "CLUB%02d", i % 40);
    r.age = static_cast<std::uint8_t>(20 + i % 50);
    StageResult& s = r.stage[0];
    s.class_index = static_cast<std::uint8_t>(1 + i % 30);
    s.start = static_cast<TimeValue>(1800 + (i / 30) * 60);
    const unsigned roll = rng() % 100;
    if (roll < 85) {
      s.status = STATUS_RECORDED;
      s.elapsed = static_cast<TimeValue>(1500 + rng() % 5000);
      s.finish = static_cast<TimeValue>(s.start + s.elapsed);
    } else if (roll < 90) {
      s.status = STATUS_RECORDED | STATUS_DNF;
      s.elapsed = s.finish = MARK_DNF;
    }
    r.stage[1].start = MARK_FINAL_OPEN;
    const auto bytes = encode_entry_record(r);
    image.append(bytes.begin(), bytes.end());
  }
  return image;
}

void BM_IofExportAtCapacity(benchmark::State& state) {
  const std::string image = capacity_image();
  iof::DocumentOptions options;
  options.day = iof::EventDay{2026, 12, 20, 540};
  options.create_time = "2026-12-20T12:00:00+09:00";
  std::size_t bytes = 0;
  for (auto _ : state) {
    iof::RunDataSnapshot snapshot;
    if (iof::decode_snapshot(image, "PIVEX103", snapshot) != ST_OK) state.SkipWithError("decode failed");
    const std::string results = iof::result_list_document(snapshot, options);
    const std::string starts = iof::start_list_document(snapshot, options);
    bytes = results.size() + starts.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["xml_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_IofExportAtCapacity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
