#pragma once

#include <cstdint>

#include <limits>
#include "pc/program_types.h"

namespace pc {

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
