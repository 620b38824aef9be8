// Milliseconds of the monotonic clock: for timeouts that must not jump when
// the time of day is set.
#pragma once

#include <chrono>
#include <cstdint>

namespace pivex::platform {

inline std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pivex::platform
