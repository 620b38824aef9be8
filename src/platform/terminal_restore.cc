#include "platform/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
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

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void on_end_signal(int sig) {
  restore_terminal_now();
  signal(sig, SIG_DFL);
  raise(sig);
}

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
  std::atexit(restore_at_exit);
}

void restore_terminal_now() {
  if (!g_restore.armed.exchange(false)) return;
  static const char kShow[] = "\033[0m\033[?25h";
  [[maybe_unused]] ssize_t n = ::write(g_restore.out_fd, kShow, sizeof kShow - 1);
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
}

bool take_resize_notice() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace pivex::platform
