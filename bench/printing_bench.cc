// Control card jobs at full capacity (38 classes, 1198 entries) and flash
// tickets, printed onto a recording port: the cost of building and sending
// the bytes, without the printer's own speed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "capacity_files.h"
#include "core/context.h"
#include "core/settings.h"
#include "support/memory_file_system.h"
#include "platform/printer_port.h"
#include "printing/control_cards.h"
#include "printing/printer.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"

namespace {

using namespace pivex;
using CardJob = StatusCode (*)(Context&, std::uint16_t);

struct FullEvent {
  FullEvent() {
    settings.quiet_mode = true;
    clear_event_data(event);
    files.set(settings.class_file_name, bench::capacity_class_file());
    files.set(settings.entry_file_name, bench::capacity_entry_file());
    run_data = std::make_unique<RunDataFile>(event, settings, files, out);
    if (open_run_data(*run_data, event, settings, files, out) != 0) std::abort();
    printer = std::make_unique<Printer>(settings, port, [] { return std::uint16_t{0x1FE}; });
    ctx.settings = &settings;
    ctx.event = &event;
    ctx.run_data = run_data.get();
    ctx.files = &files;
    ctx.printer = printer.get();
  }

  platform::MemoryFileSystem files;
  Settings settings;
  CapturedStartupOutput out;
  Event event;
  std::unique_ptr<RunDataFile> run_data;
  platform::RecordingPrinterPort port;
  std::unique_ptr<Printer> printer;
  // Points at the members above, so the object must not move once its constructor has run.
  Context ctx;
};

FullEvent& full_event() {
  static auto* fe = new FullEvent;
  return *fe;
}

// Lets the port finish what it was handed (for the next iteration).
void settle_port(platform::PrinterPort& port) {
  for (int i = 0; i < 500 && port.pump(); ++i) usleep(10000);
  (void)port.take_outcomes();
}

void run_job(benchmark::State& state, CardJob job) {
  FullEvent& fe = full_event();
  for (auto _ : state) {
    // Cleared at the start of a pass and not at the end: the buffer does not grow from pass to
    // pass, and the last job's bytes remain for the counter below.
    fe.port.bytes.clear();
    job(fe.ctx, CARD_JOB_SETUP);
    for (int c = 1; c <= MAX_CLASSES; ++c) job(fe.ctx, static_cast<std::uint16_t>(c));
    job(fe.ctx, CARD_JOB_FINISH);
    benchmark::DoNotOptimize(fe.port.bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(fe.port.bytes.size());
}

// These wrappers fix the job, since a registered benchmark takes only the state.
void BM_CardFormJob(benchmark::State& state) { run_job(state, card_form_job); }
void BM_A4SheetJob(benchmark::State& state) { run_job(state, a4_sheet_job); }
void BM_BlankTicketJob(benchmark::State& state) { run_job(state, blank_ticket_job); }

void BM_FlashTicket(benchmark::State& state) {
  FullEvent& fe = full_event();
  fe.run_data->read_entry_record(1);
  // A copied result, filled in once outside the timing; the loop measures just the ticket, with
  // neither the record read nor a printer set-up.
  StageResult r = fe.event.current_record.stage[STAGE_PRE];
  r.status = STATUS_RECORDED;
  r.elapsed = 3723;
  for (auto _ : state) {
    fe.port.bytes.clear();
    print_flash_ticket(fe.ctx, r);
    benchmark::DoNotOptimize(fe.port.bytes.data());
  }
}

// The card job of 1198 entries through the real printer port, as Pivex
// hands it over: into a file (0) or to pivex-print as the print command (1,
// PDF to /dev/null). The time is Pivex's own, from the set-up until the job
// is handed over and the operator has the menu again; the printer's (or
// pivex-print's) work goes on after it.
void BM_CardFormJobThroughPort(benchmark::State& state) {
  FullEvent& fe = full_event();
  const char* base = std::getenv("PIVEX_BENCH_DIR");
  const std::string file = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pivex-card-job-" +
                           std::to_string(getpid()) + ".prn";
  const std::string value = state.range(0) == 0
                                ? file
                                : "|'" + std::string(PIVEX_BINARY_DIR) + "/pivex-print' > /dev/null";
  auto port = platform::open_printer_port(value.c_str());
  Printer printer(fe.settings, *port, [] { return std::uint16_t{0x1FE}; });
  Context ctx = fe.ctx;
  ctx.printer = &printer;
  for (auto _ : state) {
    card_form_job(ctx, CARD_JOB_SETUP);
    for (int c = 1; c <= MAX_CLASSES; ++c) card_form_job(ctx, static_cast<std::uint16_t>(c));
    card_form_job(ctx, CARD_JOB_FINISH);
    state.PauseTiming();
    settle_port(*port);
    std::remove(file.c_str());
    state.ResumeTiming();
  }
  port.reset();
  std::remove(file.c_str());
}

}  // namespace

BENCHMARK(BM_CardFormJobThroughPort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CardFormJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4SheetJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankTicketJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashTicket)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
