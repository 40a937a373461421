#pragma once

#include <span>
#include <string_view>

#include "pc/board/virtual_time.h"

namespace pc {

// What the CPU cost model charges in machine time: the work the program reports, and what the
// processor spends around it.
struct CpuCosts {
  TimeNs mixFrameNs = 300;                  // mixing one frame of one channel
  TimeNs interruptNs = 0;                   // entering and leaving a hardware interrupt's handler
  TimeNs portAccessNs = kNsPerMicrosecond;  // one IN or OUT, its ISA bus cycle included
};

// Processors of the program's time, costed from their manuals' clock counts (docs/performance.md
// shows the arithmetic).
struct CpuPreset {
  std::string_view name;  // as the command line writes it
  std::string_view description;
  CpuCosts costs;
};

std::span<const CpuPreset> CpuPresets();
const CpuPreset* FindCpuPreset(std::string_view name);

}  // namespace pc
