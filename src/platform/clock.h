// The time of day, for the clock of the data screens.
#pragma once

namespace pivex::platform {

struct TimeOfDay {
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay now() const = 0;
};

/// The local time of the system clock.
class SystemClock final : public Clock {
 public:
  TimeOfDay now() const override;
};

/// A clock that shows the time it was given (tests, benchmarks).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(TimeOfDay time = {}) : time_(time) {}
  void set(TimeOfDay time) { time_ = time; }
  TimeOfDay now() const override { return time_; }

 private:
  TimeOfDay time_;
};

}  // namespace pivex::platform
