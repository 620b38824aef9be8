// The time of day, for the clock of the data screens.
#pragma once

namespace pivex::platform {

struct CalendarDate {
  int year = 2000;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
};

struct TimeOfDay {
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay now() const = 0;
  /// The local date (the journal stamps its lines with it).
  virtual CalendarDate today() const { return {}; }
};

/// The local time of the system clock.
class SystemClock final : public Clock {
 public:
  TimeOfDay now() const override;
  CalendarDate today() const override;
};

/// A clock that shows the time it was given (tests, benchmarks).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(TimeOfDay time = {}) : time_(time) {}
  void set(TimeOfDay time) { time_ = time; }
  void set_date(CalendarDate date) { date_ = date; }
  TimeOfDay now() const override { return time_; }
  CalendarDate today() const override { return date_; }

 private:
  TimeOfDay time_;
  CalendarDate date_;
};

}  // namespace pivex::platform
