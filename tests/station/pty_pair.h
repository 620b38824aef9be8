// A pseudo-terminal pair for the station tests: the test (or the simulator)
// holds the master side as the station would; the reader opens the slave by
// a stable link name, as it would open /dev/serial/by-id/..., so that a
// "re-plug" (a new pair behind the same link) is seen as the device coming
// back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace pivex::station::testing {

class PtyPair {
 public:
  /// Makes a pair and points `link` at its slave.
  explicit PtyPair(std::string link) : link_(std::move(link)) { plug(); }
  ~PtyPair() { unplug(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& link() const { return link_; }

  void plug() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    // The station side keeps the slave open too, so that the master never
    // sees a hang-up while the reader is away; raw from the first byte.
    keeper_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (keeper_ >= 0 && tcgetattr(keeper_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(keeper_, TCSANOW, &tio);
    }
    std::string temp = link_ + ".new";
    unlink(temp.c_str());
    if (symlink(name, temp.c_str()) == 0) rename(temp.c_str(), link_.c_str());
  }

  /// The device goes away: both sides closed, the reader's line hangs up.
  void unplug() {
    if (keeper_ >= 0) close(keeper_);
    if (master_ >= 0) close(master_);
    keeper_ = master_ = -1;
  }

  void send(const std::vector<std::uint8_t>& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return;
      }
    }
  }

  /// What the reader wrote to the station so far.
  std::vector<std::uint8_t> received() const {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[512];
    for (;;) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

 private:
  std::string link_;
  int master_ = -1;
  int keeper_ = -1;
};

/// A scratch folder under the build folder's temporary space.
inline std::string scratch_folder(const char* name) {
  std::string base = std::string("/tmp/pivex-station-") + name + "-XXXXXX";
  std::vector<char> path(base.begin(), base.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr) return "/tmp";
  return path.data();
}

}  // namespace pivex::station::testing
