// The real printer port: a printer device, a file or a print command.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <vector>

namespace pivex::platform {

namespace {

// How long a status call may wait for a printer that cannot take a byte,
// so that the readiness wait does not spin.
constexpr int kWaitMillis = 20;
// A print command that has ended is started again after this pause, so that
// a command that fails at once is not started hundreds of times a second.
constexpr auto kRestartPause = std::chrono::seconds(1);

void pause_briefly() {
  timespec ts{0, kWaitMillis * 1000000L};
  nanosleep(&ts, nullptr);
}

// Waits up to kWaitMillis for `fd` to take bytes. Returns 1 (writable),
// 0 (not now) or -1 (the other end is gone or failed).
int wait_writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  const int n = poll(&p, 1, kWaitMillis);
  if (n < 0) return errno == EINTR ? 0 : -1;
  if (n == 0) return 0;
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
  return (p.revents & POLLOUT) ? 1 : 0;
}

// write(2) of one byte with SIGPIPE held back: a FIFO whose reader has gone
// raises SIGPIPE, which would end the program; here it is only EPIPE.
ssize_t write_without_sigpipe(int fd, const std::uint8_t* byte) {
  sigset_t pipe_set;
  sigset_t old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  const ssize_t n = write(fd, byte, 1);
  const int saved = errno;
  if (n < 0 && saved == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  errno = saved;
  return n;
}

// A printer device (or a FIFO standing in for one), opened without
// blocking. Missing or failing devices are opened again while waited on.
// A descriptor just opened for printing that leads to a kept file is closed
// again before a byte is written; -1 then.
int unless_kept(int fd, const KeptFileCheck& is_kept) {
  if (fd >= 0 && is_kept && is_kept(identity_of_descriptor(fd))) {
    close(fd);
    return -1;
  }
  return fd;
}

class DevicePort : public PrinterPort {
 public:
  DevicePort(std::vector<std::string> paths, KeptFileCheck is_kept)
      : paths_(std::move(paths)), is_kept_(std::move(is_kept)) {}
  ~DevicePort() override { close_device(); }

  bool is_ready() override {
    if (fd_ < 0 && !open_device()) {
      pause_briefly();
      return false;
    }
    const int w = wait_writable(fd_);
    if (w < 0) close_device();
    return w > 0;
  }

  bool put_byte(std::uint8_t byte) override {
    if (fd_ < 0) return false;
    const ssize_t n = write_without_sigpipe(fd_, &byte);
    if (n == 1) return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    close_device();  // unplugged, switched off or reader gone: look for it again
    return false;
  }

 private:
  bool open_device() {
    for (const std::string& path : paths_) {
      const int fd = unless_kept(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), is_kept_);
      if (fd >= 0) {
        fd_ = fd;
        return true;
      }
    }
    return false;
  }
  void close_device() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::vector<std::string> paths_;
  KeptFileCheck is_kept_;
  int fd_ = -1;
};

// A file: every byte is appended. A file that cannot be opened is a printer
// that is not ready.
class FilePort : public PrinterPort {
 public:
  FilePort(std::string path, KeptFileCheck is_kept) : path_(std::move(path)), is_kept_(std::move(is_kept)) {}
  ~FilePort() override {
    if (fd_ >= 0) close(fd_);
  }

  bool is_ready() override {
    if (fd_ < 0) fd_ = unless_kept(open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644), is_kept_);
    if (fd_ < 0) pause_briefly();
    return fd_ >= 0;
  }

  bool put_byte(std::uint8_t byte) override {
    if (fd_ < 0) return false;
    if (write(fd_, &byte, 1) == 1) return true;
    pause_briefly();  // a full disk: the byte waits like one for a busy printer
    return false;
  }

  // Closed after each printout, so that a file moved away or deleted
  // between printouts is made again by the next one.
  void end_job() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  KeptFileCheck is_kept_;
  int fd_ = -1;
};

// The organiser's print command, fed through a socket pair (so that a
// command that has ended gives EPIPE, never SIGPIPE). The command is started
// at the first byte of a printout and its input closed at the end of it.
class PipePort : public PrinterPort {
 public:
  explicit PipePort(std::string command) : command_(std::move(command)) {}
  ~PipePort() override {
    close_command();
    reap_finished();
  }

  bool is_ready() override {
    if (fd_ < 0 && !start_command()) {
      pause_briefly();
      return false;
    }
    const int w = wait_writable(fd_);
    if (w < 0) command_ended();
    return w > 0;
  }

  bool put_byte(std::uint8_t byte) override {
    if (fd_ < 0) return false;
    const ssize_t n = send(fd_, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == 1) return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    command_ended();
    return false;
  }

  void end_job() override { close_command(); }

 private:
  bool start_command() {
    reap_finished();
    if (std::chrono::steady_clock::now() < restart_after_) return false;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
      close(sv[0]);
      close(sv[1]);
      return false;
    }
    if (pid == 0) {
      // The command reads the printer bytes on its standard input; what it
      // writes would land on the operator's screen, so it goes to /dev/null.
      dup2(sv[1], STDIN_FILENO);
      const int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
      }
      // Nothing else of the program (the run data file, its lock) is left
      // open in the command.
      if (close_range(STDERR_FILENO + 1, ~0U, 0) != 0) {
        const long max_fd = sysconf(_SC_OPEN_MAX);
        for (int fd = STDERR_FILENO + 1; fd < (max_fd > 0 && max_fd < 65536 ? max_fd : 65536); ++fd) {
          close(fd);
        }
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    shutdown(sv[0], SHUT_RD);
    fd_ = sv[0];
    pid_ = pid;
    return true;
  }

  void command_ended() {
    close_command();
    restart_after_ = std::chrono::steady_clock::now() + kRestartPause;
  }

  void close_command() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (pid_ > 0) children_.push_back(pid_);
    pid_ = -1;
    reap_finished();
  }

  // Collects commands that have ended; one still running is left alone.
  void reap_finished() {
    std::vector<pid_t> running;
    for (pid_t pid : children_) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
    }
    children_.swap(running);
  }

  std::string command_;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::vector<pid_t> children_;
  std::chrono::steady_clock::time_point restart_after_{};
};

}  // namespace

PrinterTarget parse_printer_target(const char* value) {
  PrinterTarget target;
  if (value == nullptr || *value == '\0') return target;
  const std::string_view text(value);
  if (text.front() == '|') {
    target.kind = PrinterTarget::Kind::Pipe;
    target.name = std::string(text.substr(1));
    return target;
  }
  target.name = std::string(text);
  struct stat st {};
  const bool exists = stat(value, &st) == 0;
  const bool special = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  // A name under /dev/ is a device even while it is missing: it is waited
  // for, never created as a file.
  target.kind = (text.substr(0, 5) == "/dev/" || special) ? PrinterTarget::Kind::Device
                                                          : PrinterTarget::Kind::File;
  return target;
}

bool printer_target_is_kept(const char* value, const KeptFileCheck& is_kept) {
  const PrinterTarget target = parse_printer_target(value);
  if (!is_kept || (target.kind != PrinterTarget::Kind::Device && target.kind != PrinterTarget::Kind::File)) return false;
  return is_kept(identity_of_path(target.name));
}

std::unique_ptr<PrinterPort> open_printer_port(const char* value, KeptFileCheck is_kept) {
  PrinterTarget target = parse_printer_target(value);
  switch (target.kind) {
    case PrinterTarget::Kind::Defaults:
      return std::make_unique<DevicePort>(std::vector<std::string>{"/dev/usb/lp0", "/dev/lp0"}, std::move(is_kept));
    case PrinterTarget::Kind::Device:
      return std::make_unique<DevicePort>(std::vector<std::string>{target.name}, std::move(is_kept));
    case PrinterTarget::Kind::File:
      return std::make_unique<FilePort>(target.name, std::move(is_kept));
    case PrinterTarget::Kind::Pipe:
      return std::make_unique<PipePort>(target.name);
  }
  return nullptr;
}

}  // namespace pivex::platform
