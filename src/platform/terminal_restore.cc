#include "platform/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace pivex::platform {
namespace {

// Process-wide by nature: a signal handler has no other way to reach them.
struct RestoreState {
  std::atomic<bool> armed{false};
  std::atomic<bool> handlers_installed{false};
  int fd = -1;
  int out_fd = -1;
  termios saved{};
};
RestoreState g_restore;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, bytes, n);
    if (put <= 0) return;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
}

void on_end_signal(int sig) {
  const bool had_screen = g_restore.armed.load();
  restore_terminal_now();
  if (sig == SIGTERM && had_screen) {
    static const char kClear[] = "\033[2J\033[H";
    write_all(g_restore.out_fd, kClear, sizeof kClear - 1);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// The terminal as the shell wants it while the program is stopped; the
// cursor goes below the screen, so the shell's lines start on a fresh row.
void on_stop(int) {
  const int saved_errno = errno;
  if (g_restore.armed.load()) {
    static const char kLeave[] = "\033[0m\033[?25h\033[25;1H\r\n";
    write_all(g_restore.out_fd, kLeave, sizeof kLeave - 1);
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.saved);
  }
  // SIGSTOP, not SIGTSTP: a stop signal with its default action is dropped
  // for a program without a job-control shell above it, SIGSTOP never.
  raise(SIGSTOP);
  errno = saved_errno;
}

void on_continue(int) { g_continued = 1; }

void on_resize(int) { g_resized = 1; }

void restore_at_exit() { restore_terminal_now(); }

}  // namespace

void arm_terminal_restore(int fd, int out_fd, const termios& saved) {
  g_restore.fd = fd;
  g_restore.out_fd = out_fd;
  g_restore.saved = saved;
  g_restore.armed = true;
  if (g_restore.handlers_installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int sig : kEndSignals) sigaction(sig, &action, nullptr);
  struct sigaction resize {};
  resize.sa_handler = on_resize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = 0;  // interrupts a waiting poll(), so the size is checked at once
  sigaction(SIGWINCH, &resize, nullptr);
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;
  sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction resume {};
  resume.sa_handler = on_continue;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = 0;  // interrupts a waiting poll(), so the screen comes back at once
  sigaction(SIGCONT, &resume, nullptr);
  std::atexit(restore_at_exit);
}

void restore_terminal_now() {
  if (!g_restore.armed.exchange(false)) return;
  static const char kShow[] = "\033[0m\033[?25h";
  [[maybe_unused]] ssize_t n = ::write(g_restore.out_fd, kShow, sizeof kShow - 1);
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
}

bool take_continue_notice() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

bool take_resize_notice() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace pivex::platform
