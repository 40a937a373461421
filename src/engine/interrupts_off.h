#pragma once

#include "pc/program_interface.h"

// Interrupts held off for a short sequence of port accesses, then back as they were.
class InterruptsOff {
 public:
  InterruptsOff() : wereOn_(pc::InterruptsEnabled()) { pc::Cli(); }
  ~InterruptsOff() {
    if (wereOn_) pc::Sti();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool wereOn_;
};
