// A commit through the real program on a pseudo-terminal, beside a floor
// program on the same kind of terminal, interleaved commit by commit.
//
// The race: 1198 entries in three classes of about 400 (race-day arrival
// order: each runner's result lands at a random place of its class). pivex
// runs on a pseudo-terminal with -S -P- in a fresh folder; each result is
// keyed as an operator does (entry code, finish time, the confirmation) and
// the confirming CR is timed until the first byte of the new screen is read
// back: until the read that brings the new screen's clear ("shown"), and
// until the whole screen has arrived ("ready": the entry-code field waits). The floor program, on a terminal of its own, does
// per CR exactly one 114-byte pwrite + fdatasync on a file of RUN_DATA's size
// on the same file system and one write of the same screen bytes pivex sent
// for its last commit; it is timed the same way, right after each pivex
// commit. Both outputs are read and taken into a screen model by the same
// code, so that cost is on both sides. Each CR is sent 40 ms after the
// question was shown (the confirmation drops type-ahead), longer than the
// program's quiet time; --pause-ms adds a pause after each pair.
//
//   commit_pty_bench [--commits N] [--pause-ms MS] [--pivex PATH] [--strace]
//                    [--tickets off,file,print]
//
// --tickets names the pivex programs run side by side, each in its own
// folder and on its own terminal, commit by commit with the floor: "off"
// with tickets off (-P-), "file" printing each ticket (ESC/P) into a file,
// "print" through pivex-print (PDF to /dev/null) as the print command of
// PIVEX_PRINTER; each with a ticket is also given as a ratio to "off".
//
// --strace runs pivex under strace and prints the system calls on the run
// data file per commit (writes, flushes, bytes), from the CR to the new
// screen and after it, and the terminal writes; its times are then those of
// a traced program. PIVEX_BENCH_KEEP keeps the folder (and the trace). The folder is made under PIVEX_BENCH_DIR (default: the
// current directory) and removed afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/crash_operator.h"
#include "app/crash_session.h"
#include "platform/sjis_text.h"

namespace {

using namespace pivex;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kEntries = 1198;
constexpr std::size_t kRecord = 114;
constexpr std::size_t kFileSize = 1360 + kRecord * (kEntries + 1);

// ---- The floor program (runs on its terminal) ----------------------------------

int run_floor(const char* data_name, const char* screen_name) {
  termios t{};
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  const int fd = ::open(data_name, O_RDWR);
  if (fd < 0) return 2;
  std::ifstream in(screen_name, std::ios::binary);
  const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string ready = "\033[2Jfloor ready";
  if (::write(1, ready.data(), ready.size()) < 0) return 3;
  std::vector<unsigned char> record(kRecord, 0x20);
  for (int i = 0;; ++i) {
    char c = 0;
    if (::read(0, &c, 1) != 1 || c == 'q') return 0;
    if (c != '\r') continue;
    const off_t at = static_cast<off_t>(1360 + kRecord * (1 + static_cast<std::size_t>(i) % kEntries));
    record[0] = static_cast<unsigned char>(i);
    if (::pwrite(fd, record.data(), record.size(), at) != static_cast<ssize_t>(record.size()) ||
        ::fdatasync(fd) != 0) {
      return 4;
    }
    if (::write(1, screen.data(), screen.size()) != static_cast<ssize_t>(screen.size())) return 5;
  }
}

// ---- The measurement ---------------------------------------------------------------

unsigned elapsed_of(int n) { return static_cast<unsigned>(2400 + (n * 7919) % 3600); }
unsigned start_of(int n) { return static_cast<unsigned>(3600 + 6 * (n / 3)); }
const char* class_of(int n) {
  static const char* kClasses[] = {"M21", "W21", "M35"};
  return kClasses[n % 3];
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void make_race(const fs::path& dir) {
  write_file(dir / "CLASS.IN", "&BASE_TIME=9\r\n@M21,*,1,3:00\r\n@W21,*,1,3:00\r\n@M35,*,1,3:00\r\n");
  std::string entries;
  for (int n = 1; n <= kEntries; ++n) {
    entries += std::to_string(n) + "," + platform::to_sjis("山田 太郎") + ",," + class_of(n) + "," +
               crash::clock_text(start_of(n), 9) + ",30," + platform::to_sjis("東京ＯＬクラブ") + ",\r\n";
  }
  write_file(dir / "ENTRY.IN", entries);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}
double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Per commit, from an strace log of the measured run: the system calls on
// the run data file, split into those from the confirming CR to the new
// screen (the last key read before each screen of 1000 bytes or more) and
// those after the screen (the places and their sync, until the next
// commit's CR), and the terminal writes.
void print_syscalls(const fs::path& log, int commits) {
  std::ifstream in(log);
  const std::regex open_re(R"(open(at)?\(.*"[^"]*RUN_DATA", .*\) = (\d+))");
  const std::regex call_re(R"(^(?:\d+ +)?(\w+)\((\d+)(,.*)?\) += (-?\d+))");
  struct Call {
    std::string name;
    long bytes;
  };
  struct Count {
    long calls = 0, bytes = 0;
  };
  std::map<std::string, Count> on_path, after_screen, terminal;
  std::vector<Call> since_key;  // RUN_DATA calls since the last key read
  std::vector<Call> before_key;
  std::string data_fd;
  std::string line;
  std::smatch m;
  int screens = 0;
  const auto add = [](std::map<std::string, Count>& into, const std::vector<Call>& calls) {
    for (const Call& c : calls) {
      ++into[c.name].calls;
      into[c.name].bytes += c.bytes;
    }
  };
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, open_re)) {
      data_fd = m[2];
      continue;
    }
    if (!std::regex_search(line, m, call_re)) continue;
    const std::string call = m[1], fd = m[2];
    const long result = std::stol(m[4]);
    if (fd == data_fd && call != "read") {
      const bool moves_bytes = call == "pwrite64" || call == "pwritev2" || call == "write";
      since_key.push_back({call, moves_bytes && result > 0 ? result : 0});
    } else if (call == "read" && fd == "0" && result > 0) {
      before_key.insert(before_key.end(), since_key.begin(), since_key.end());
      since_key.clear();
    } else if (call == "write" && fd == "1") {
      ++terminal["write"].calls;
      terminal["write"].bytes += result;
      if (result >= 1000) {
        // A new screen: what came since the last key was on the commit's
        // path; what came before it, after the previous screen.
        if (screens > 0) {
          add(on_path, since_key);
          add(after_screen, before_key);
        }
        ++screens;
        since_key.clear();
        before_key.clear();
      }
    }
  }
  add(after_screen, before_key);
  add(after_screen, since_key);
  std::printf("system calls on RUN_DATA per commit (%d commits):\n", commits);
  const auto print = [commits](const char* what, const std::map<std::string, Count>& counts) {
    for (const auto& [call, c] : counts) {
      std::printf("  %-22s %-16s %6.2f calls %9.1f bytes\n", what, call.c_str(),
                  static_cast<double>(c.calls) / commits, static_cast<double>(c.bytes) / commits);
    }
  };
  print("CR to the new screen", on_path);
  print("after the screen", after_screen);
  print("terminal", terminal);
}

// From the main menu: 終了, answered yes.
bool quit(crash::Session& s) {
  return s.key_until("\033[A", [&] { return crash::main_menu_at(s, 16); }) &&
         s.key_until("\r", [&] { return crash::text_is(s, 20, 15, "終了しますか"); }) && s.key("y") && s.key("\r") &&
         s.wait_exit(20) == 0;
}

std::unique_ptr<crash::Session> start_floor(const fs::path& dir, const fs::path& file, const fs::path& screen) {
  auto floor = std::make_unique<crash::Session>();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (!floor->start(dir, crash::Launch{{"--floor", file.string(), screen.string()}, {}, RLIM_INFINITY, self}) ||
      !floor->wait([&] { return floor->output().find("floor ready") != std::string::npos; }, 10)) {
    return nullptr;
  }
  return floor;
}

// One pivex of the run: how its tickets go (none, to a file, through
// pivex-print), its folder, its terminal and its figures.
struct Variant {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  fs::path dir;
  crash::Session session;
  std::vector<double> shown, ready;
};

std::vector<std::unique_ptr<Variant>> make_variants(const fs::path& dir, const std::string& tickets) {
  std::vector<std::unique_ptr<Variant>> variants;
  std::stringstream list(tickets);
  std::string name;
  const std::string print_program = fs::path(crash::pivex_binary()).parent_path() / "pivex-print";
  while (std::getline(list, name, ',')) {
    auto v = std::make_unique<Variant>();
    v->name = name;
    v->dir = dir / name;
    fs::create_directories(v->dir);
    if (name == "off") {
      v->args = {"-S", "-P-"};
    } else if (name == "file") {
      v->args = {"-S"};
      v->env = {{"PIVEX_PRINTER", (v->dir / "tickets.prn").string()}};
    } else if (name == "print") {
      v->args = {"-S"};
      v->env = {{"PIVEX_PRINTER", "|'" + print_program + "' > /dev/null"}};
    } else {
      std::fprintf(stderr, "commit_pty_bench: unknown ticket way %s (off, file, print)\n", name.c_str());
      return {};
    }
    variants.push_back(std::move(v));
  }
  return variants;
}

int run(int argc, char** argv) {
  int commits = 400;
  int pause_ms = 0;
  bool trace = false;
  std::string tickets = "off";
  std::string pivex = crash::pivex_binary();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--commits" && i + 1 < argc) commits = std::atoi(argv[++i]);
    else if (a == "--pause-ms" && i + 1 < argc) pause_ms = std::atoi(argv[++i]);
    else if (a == "--pivex" && i + 1 < argc) pivex = argv[++i];
    else if (a == "--tickets" && i + 1 < argc) tickets = argv[++i];
    else if (a == "--strace") trace = true;
  }
  commits = std::clamp(commits, 1, kEntries);
  const char* base = std::getenv("PIVEX_BENCH_DIR");
  std::string dir_text = std::string(base != nullptr ? base : ".") + "/commit_pty_bench.XXXXXX";
  if (mkdtemp(dir_text.data()) == nullptr) return 1;
  const fs::path dir = fs::absolute(dir_text);
  // The folder goes whole on every way out, unless it is to be kept.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      if (std::getenv("PIVEX_BENCH_KEEP") == nullptr) fs::remove_all(dir);
    }
  } cleanup{dir};
  std::vector<std::unique_ptr<Variant>> variants = make_variants(dir, tickets);
  if (variants.empty()) return 1;
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "commit_pty_bench: %s\n", what);
    return 1;
  };

  for (auto& v : variants) {
    make_race(v->dir);
    // The run data file is made by a first run, so that the measured run
    // loads it as on race day.
    crash::Session s;
    crash::Launch launch{v->args, v->env, RLIM_INFINITY, pivex};
    if (!s.start(v->dir, launch) || !s.wait([&] { return crash::main_menu_at(s, 4); }, 60)) return fail("no menu");
    if (!quit(s)) {
      std::fprintf(stderr, "%s\n", s.screen().dump().c_str());
      return fail("first run did not end");
    }
  }

  const fs::path log = dir / "strace.log";
  for (auto& v : variants) {
    crash::Launch launch{v->args, v->env, RLIM_INFINITY, pivex};
    if (trace && &v == &variants.front()) {
      launch.binary = "/usr/bin/strace";
      launch.args = {"-f", "-o", log.string(), "-e",
                     "trace=openat,read,pwrite64,pwritev2,write,fdatasync,fsync,sync_file_range", pivex};
      launch.args.insert(launch.args.end(), v->args.begin(), v->args.end());
    }
    crash::Session& s = v->session;
    if (!s.start(v->dir, launch) || !s.wait([&] { return crash::main_menu_at(s, 4); }, 60)) return fail("no menu");
    if (!crash::open_entry_screen(s)) return fail("no finish screen");
  }

  // The floor, on its own terminal, on a file of RUN_DATA's size.
  const fs::path bare = dir / "BARE";
  {
    const std::string image(kFileSize, '\0');
    write_file(bare, image);
    const int fd = ::open(bare.c_str(), O_RDWR);
    if (fd < 0 || ::fsync(fd) != 0) return fail("cannot make the floor's file");
    ::close(fd);
  }
  const fs::path screen_file = dir / "SCREEN";
  write_file(screen_file, "\033[2J");
  std::unique_ptr<crash::Session> floor;

  // Race-day arrival: by finish time.
  std::vector<int> order(kEntries);
  for (int n = 1; n <= kEntries; ++n) order[static_cast<std::size_t>(n - 1)] = n;
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return start_of(a) + elapsed_of(a) < start_of(b) + elapsed_of(b); });

  std::vector<double> floor_shown, floor_ready;
  std::size_t floor_bytes = 0;
  for (int i = 0; i < commits; ++i) {
    const int n = order[static_cast<std::size_t>(i)];
    for (auto& v : variants) {
      crash::Session& s = v->session;
      if (!crash::key_result(s, static_cast<unsigned>(n) * 10u, crash::clock_text(start_of(n) + elapsed_of(n), 9))) {
        std::fprintf(stderr, "%s: %s\n", v->name.c_str(), s.screen().dump().c_str());
        return fail("result not keyed");
      }
      const int clears = s.clears();
      const std::size_t before = s.output().size();
      // The confirmation drops type-ahead: the CR goes a moment after it was
      // asked (the time is taken from when it is sent).
      s.key("\r");
      // The prompt line is cleared as the CR is taken; the new screen begins
      // with its clear.
      if (!s.wait([&] { return s.clears() > clears; }, 10)) return fail("no new screen");
      const Clock::time_point shown = s.read_at();
      if (!s.wait([&] { return crash::entry_code_ready(s, clears); }, 10)) return fail("no new screen");
      v->shown.push_back(us(shown - s.sent_at()));
      v->ready.push_back(us(s.read_at() - s.sent_at()));
      if (!floor) {
        // The floor writes what pivex wrote for its first commit.
        const std::string screen = s.output().substr(before);
        write_file(screen_file, screen);
        floor_bytes = screen.size();
        floor = start_floor(dir, bare, screen_file);
        if (!floor) return fail("no floor program");
      }
    }

    const std::size_t floor_before = floor->output().size();
    floor->key("\r");
    while (!floor->pump(1000)) {
      if (floor->exited()) return fail("floor ended");
    }
    const Clock::time_point floor_first = floor->read_at();
    if (!floor->wait([&] { return floor->output().size() >= floor_before + floor_bytes; }, 10)) {
      return fail("floor wrote no screen");
    }
    floor_shown.push_back(us(floor_first - floor->sent_at()));
    floor_ready.push_back(us(floor->read_at() - floor->sent_at()));
    if (pause_ms > 0) usleep(static_cast<useconds_t>(pause_ms) * 1000);
  }
  for (auto& v : variants) {
    crash::Session& s = v->session;
    if (!s.key_until("\033", [&] { return crash::text_is(s, 20, 10, "戻りますか"); }) || !s.key("y") ||
        !s.key_until("\r", [&] { return crash::main_menu_at(s, 4); }) || !quit(s)) {
      return fail("pivex did not end");
    }
  }
  floor->type("q");
  floor->wait_exit(5);

  const auto row = [](const std::string& what, const std::vector<double>& a, const std::vector<double>& b,
                      const std::vector<double>* off) {
    std::printf("%-30s %9.0f %9.0f %9.0f   %9.0f %9.0f %9.0f   %5.2f", what.c_str(), median(a), quantile(a, 0.1),
                quantile(a, 0.9), median(b), quantile(b, 0.1), quantile(b, 0.9), median(a) / median(b));
    if (off != nullptr) std::printf("   %5.2f", median(a) / median(*off));
    std::printf("\n");
  };
  const Variant* off = nullptr;
  for (const auto& v : variants) {
    if (v->name == "off") off = v.get();
  }
  std::printf("%d commits, pause %d ms, pivex %s\n", commits, pause_ms, pivex.c_str());
  std::printf("%-30s %29s   %29s   %5s%s\n", "us from the confirming CR", "pivex: median p10 p90",
              "floor: median p10 p90", "ratio", off != nullptr ? "   x off" : "");
  for (const auto& v : variants) {
    const bool with_off = off != nullptr && v.get() != off;
    row("tickets " + v->name + ": new screen begins", v->shown, floor_shown, with_off ? &off->shown : nullptr);
    row("tickets " + v->name + ": whole screen", v->ready, floor_ready, with_off ? &off->ready : nullptr);
  }
  if (trace) print_syscalls(log, commits);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) return run_floor(argv[2], argv[3]);
  return run(argc, argv);
}
