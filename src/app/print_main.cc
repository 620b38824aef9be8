// pivex-print: a printer stream of Pivex on standard input, PDF out.
//
//   pivex-print [--out FILE] [--width MM] [--length MM]
//
// Meant to sit in front of a print queue:
//   PIVEX_PRINTER='|pivex-print | lp -d QUEUE'
// Each print job of Pivex starts the command once, so each job becomes one
// PDF document and one job of the queue.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/event_files.h"
#include "platform/safe_publish.h"
#include "printout/pdf_writer.h"
#include "printout/printer_stream.h"

namespace {

using pivex::printout::Paper;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: pivex-print [--out FILE] [--width MM] [--length MM]\n"
    "Reads a printer stream (ESC/P or PR201) on standard input and writes it as PDF\n"
    "on standard output, or into FILE.\n"
    "  --out FILE   write the PDF into FILE instead of standard output\n"
    "  --width MM   width of the paper (default 210, A4)\n"
    "  --length MM  page length while the stream sets none (default 297, A4)\n";

struct Options {
  const char* out = nullptr;
  Paper paper;
};

// A length in millimetres: a whole number from 50 to 1000.
bool parse_mm(const char* text, int& dots) {
  if (text == nullptr || *text == '\0') return false;
  long mm = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    mm = mm * 10 + (*p - '0');
    if (mm > 1000) return false;
  }
  if (mm < 50) return false;
  dots = pivex::printout::dots_from_mm(static_cast<double>(mm));
  return true;
}

// 0: go on; otherwise the exit code.
int parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return -1;
    }
    if (arg == "--out" && value != nullptr && *value != '\0') {
      options.out = value;
    } else if (arg == "--width" && parse_mm(value, options.paper.width)) {
    } else if (arg == "--length" && parse_mm(value, options.paper.length)) {
    } else {
      std::fprintf(stderr, "pivex-print: wrong argument: %s\n", argv[i]);
      std::fputs(kUsage, stderr);
      return kExitUsage;
    }
    ++i;
  }
  return 0;
}

bool read_all(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// The file standard output was opened on, when it is a plain file: its
// name as the system knows it.
std::string standard_output_file() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  char name[4096];
  const ssize_t n = readlink("/proc/self/fd/1", name, sizeof name - 1);
  return n > 0 ? std::string(name, static_cast<std::size_t>(n)) : std::string();
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int r = parse_options(argc, argv, options); r != 0) return r < 0 ? kExitOk : r;
  if (options.out == nullptr && isatty(STDOUT_FILENO)) {
    std::fputs("pivex-print: standard output is a terminal; give --out FILE or a pipe\n", stderr);
    return kExitUsage;
  }

  std::string stream;
  if (!read_all(STDIN_FILENO, stream)) {
    std::fprintf(stderr, "pivex-print: cannot read standard input: %s\n", std::strerror(errno));
    return kExitFailed;
  }
  const pivex::printout::PrintedJob job = pivex::printout::interpret_stream(stream, options.paper);
  if (job.unknown_bytes > 0) {
    std::fprintf(stderr, "pivex-print: %zu unknown byte(s) skipped, the first at offset %zu\n",
                 job.unknown_bytes, job.first_unknown);
  }
  if (job.pages_dropped > 0) {
    std::fprintf(stderr, "pivex-print: %zu page(s) past the first %zu not printed\n", job.pages_dropped,
                 pivex::printout::MAX_PAGES);
  }
  if (job.pages.empty()) {
    // A set-up alone puts nothing on paper: no document, no sheet ejected.
    std::fputs("pivex-print: nothing to print\n", stderr);
    return kExitOk;
  }

  // Never into a file of an event, whatever name leads there: --out by its
  // name, standard output by the file it is.
  const std::string out = options.out != nullptr ? options.out : standard_output_file();
  if (!out.empty() && pivex::platform::is_event_file(out)) {
    std::fprintf(stderr, "pivex-print: %s is a file of an event (a run data file or a file beside it); not written\n",
                 options.out != nullptr ? options.out : "standard output");
    return kExitFailed;
  }
  std::string pdf;
  std::string error;
  const bool written = pivex::printout::write_pdf(
      job,
      [&](std::string_view bytes) {
        if (options.out != nullptr) {
          pdf.append(bytes);
          return true;
        }
        return write_all(STDOUT_FILENO, bytes);
      },
      error);
  if (!written) {
    std::fprintf(stderr, "pivex-print: %s\n", error.c_str());
    return kExitFailed;
  }
  // A new file under a name nobody has, then renamed over the name given:
  // never written through a link planted there.
  if (options.out != nullptr && !pivex::platform::publish_file(options.out, pdf)) {
    std::fprintf(stderr, "pivex-print: cannot write %s: %s\n", options.out, std::strerror(errno));
    return kExitFailed;
  }
  return kExitOk;
}
