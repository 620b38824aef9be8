// pivex-print at work: the real program started for one flash ticket (the
// job the finish screen sends: its set-up and one ticket) and for a card job
// of 1198 entries (card form: 1198 pages; A4 sheets: 50 pages), from the
// start of the process until the PDF is written (to /dev/null), start-up
// and font loading included. Also the interpreter alone and interpreter with
// the PDF in the process, to show where the time goes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "capacity_files.h"
#include "core/context.h"
#include "core/settings.h"
#include "support/memory_file_system.h"
#include "platform/printer_port.h"
#include "printing/control_cards.h"
#include "printing/printer.h"
#include "printout/pdf_writer.h"
#include "printout/printer_stream.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"

// Prints three jobs once onto a recording port, keeps their bytes, and times what turns such a
// stream into pages or a PDF. The benchmark argument picks the stream, and the set is built on
// first use, before a timing loop starts. One benchmark hands the bytes to a child process through
// a file, while the other two pass them to the interpreter in this process.
extern char** environ;

namespace {

using namespace pivex;
using CardJob = StatusCode (*)(Context&, std::uint16_t);

// A full event (38 classes, 1198 entries) whose printouts are recorded.
struct Streams {
  Streams() {
    settings.quiet_mode = true;
    clear_event_data(event);
    files.set(settings.class_file_name, bench::capacity_class_file());
    files.set(settings.entry_file_name, bench::capacity_entry_file());
    run_data = std::make_unique<RunDataFile>(event, settings, files, out);
    if (open_run_data(*run_data, event, settings, files, out) != ST_OK) std::abort();
    printer = std::make_unique<Printer>(settings, port, [] { return std::uint16_t{0x1FE}; });
    ctx.settings = &settings;
    ctx.event = &event;
    ctx.run_data = run_data.get();
    ctx.files = &files;
    ctx.printer = printer.get();

    printer->printer_setup(SETUP_TICKETS);
    run_data->read_entry_record(1);
    StageResult r = event.current_record.stage[STAGE_PRE];
    r.status = STATUS_RECORDED;
    r.elapsed = 3723;
    print_flash_ticket(ctx, r);
    ticket = take();
    card_form = job(card_form_job);
    a4_sheets = job(a4_sheet_job);
  }

  // The bytes printed since the last take (the port keeps every byte: its
  // jobs are cut from them).
  std::string take() {
    std::string bytes = port.bytes.substr(taken);
    taken = port.bytes.size();
    return bytes;
  }
  std::size_t taken = 0;
  std::string job(CardJob card_job) {
    card_job(ctx, CARD_JOB_SETUP);
    for (int c = 1; c <= MAX_CLASSES; ++c) card_job(ctx, static_cast<std::uint16_t>(c));
    card_job(ctx, CARD_JOB_FINISH);
    return take();
  }

  platform::MemoryFileSystem files;
  Settings settings;
  CapturedStartupOutput out;
  Event event;
  std::unique_ptr<RunDataFile> run_data;
  platform::RecordingPrinterPort port;
  std::unique_ptr<Printer> printer;
  // Holds raw pointers to the members above, so a Streams object must stay at the address where it
  // was built.
  Context ctx;
  std::string ticket, card_form, a4_sheets;
};

// Built on the first call and never deleted, so the references that stream_of returns stay valid
// until the process ends.
Streams& streams() {
  static auto* s = new Streams;
  return *s;
}

const std::string& stream_of(int which) {
  Streams& s = streams();
  return which == 0 ? s.ticket : which == 1 ? s.card_form : s.a4_sheets;
}

// The stream in a file, for the program's standard input.
std::string stream_file(int which) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/pivex-print-bench-" +
                           std::to_string(getpid()) + "-" + std::to_string(which) + ".prn";
  // The unnamed stream is closed at the end of this statement, so the bytes are written out before
  // a child opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << stream_of(which);
  return path;
}

// Same order as the choices in stream_of; an argument above 2 would index past the end.
const char* kNames[] = {"flash ticket", "card form, 1198 cards", "A4 sheets, 1198 cards"};

void BM_PivexPrintProgram(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string input = stream_file(which);
  const std::string program = std::string(PIVEX_BINARY_DIR) + "/pivex-print";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the file itself on every run, so it reads from the first byte each time.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("pivex-print could not be started");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting here makes one iteration last until the program has exited, and reaps the child.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pivex-print failed");
      break;
    }
  }
  std::remove(input.c_str());
  state.SetLabel(kNames[which]);
  state.counters["stream_bytes"] = static_cast<double>(stream_of(which).size());
}

void BM_InterpretOnly(benchmark::State& state) {
  const std::string& bytes = stream_of(static_cast<int>(state.range(0)));
  std::size_t pages = 0;
  for (auto _ : state) {
    const printout::PrintedJob job = printout::interpret_stream(bytes, printout::Paper{});
    pages = job.pages.size();
    benchmark::DoNotOptimize(pages);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_InterpretAndPdfInProcess(benchmark::State& state) {
  const std::string& bytes = stream_of(static_cast<int>(state.range(0)));
  std::size_t pdf_bytes = 0;
  for (auto _ : state) {
    const printout::PrintedJob job = printout::interpret_stream(bytes, printout::Paper{});
    // Reset on each pass, so the counter is the size of one PDF and not a sum; the sink below only
    // counts bytes.
    pdf_bytes = 0;
    std::string error;
    printout::write_pdf(job, [&pdf_bytes](std::string_view b) { pdf_bytes += b.size(); return true; }, error);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["pdf_bytes"] = static_cast<double>(pdf_bytes);
}

}  // namespace

// Wall time is needed because the work happens in the child, which this process's own CPU time
// leaves out.
BENCHMARK(BM_PivexPrintProgram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InterpretOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretAndPdfInProcess)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
