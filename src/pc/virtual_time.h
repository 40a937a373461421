#pragma once

#include <cstdint>
#include <limits>

namespace pc {

// Virtual time of the machine in nanoseconds; integers keep offline runs exact and repeatable.
using TimeNs = std::int64_t;

constexpr TimeNs kNsPerSecond = 1'000'000'000;
constexpr TimeNs kNsPerMillisecond = 1'000'000;
constexpr TimeNs kNsPerMicrosecond = 1'000;
constexpr TimeNs kNever = std::numeric_limits<TimeNs>::max();

// The machine's one clock; devices read it, only the machine moves it.
class Clock {
 public:
  TimeNs Now() const { return now_; }
  void Set(TimeNs t) { now_ = t; }
  void Advance(TimeNs delta) { now_ += delta; }

 private:
  TimeNs now_ = 0;
};

}  // namespace pc
