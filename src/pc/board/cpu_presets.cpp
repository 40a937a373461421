#include "pc/board/cpu_presets.h"

#include <array>

namespace pc {

namespace {

// Clock counts (real mode) from the processors' manuals: 80386 INT n 37, IRET 22, PUSH r 2,
// POP r 4, OUT DX,AL 11; i486 INT n 30, IRET 15, PUSH r and POP r 1, OUT DX,AL 16; Pentium
// INT n 16, IRET 8, PUSH r and POP r 1, OUT DX,AL 12. A handler's entry and exit is the
// interrupt, its return and eight registers saved and restored. An 8-bit ISA I/O cycle is six
// clocks of the 8.33 MHz bus (720 ns) on every one of them. Mixing one frame of one channel is
// the mixer's inner loop (about ten instructions: fetch, volume table, add, step, bounds):
// 50 clocks on the 386SX (16-bit bus, no cache), 35 on the 386DX, 12 on the i486, 6 on the
// Pentium (paired).
constexpr TimeNs kIsaIoCycleNs = 720;

constexpr TimeNs Clocks(int clocks, int megahertz) {
  return (TimeNs{clocks} * 1000 + megahertz / 2) / megahertz;
}

constexpr CpuCosts Costs(int megahertz, int mixClocks, int interruptClocks, int outClocks) {
  return CpuCosts{Clocks(mixClocks, megahertz), Clocks(interruptClocks, megahertz),
                  Clocks(outClocks, megahertz) + kIsaIoCycleNs};
}

constexpr int k386Interrupt = 37 + 22 + 8 * (2 + 4);
constexpr int k486Interrupt = 30 + 15 + 8 * (1 + 1);
constexpr int kPentiumInterrupt = 16 + 8 + 8 * (1 + 1);

constexpr std::array kPresets = {
    CpuPreset{"386sx16", "Intel 386SX at 16 MHz", Costs(16, 50, k386Interrupt, 11)},
    CpuPreset{"386dx40", "386DX at 40 MHz", Costs(40, 35, k386Interrupt, 11)},
    CpuPreset{"486dx33", "Intel 486DX at 33 MHz", Costs(33, 12, k486Interrupt, 16)},
    CpuPreset{"486dx2-66", "Intel 486DX2 at 66 MHz", Costs(66, 12, k486Interrupt, 16)},
    CpuPreset{"pentium90", "Intel Pentium at 90 MHz", Costs(90, 6, kPentiumInterrupt, 12)},
};

}  // namespace

std::span<const CpuPreset> CpuPresets() {
  return kPresets;
}

const CpuPreset* FindCpuPreset(std::string_view name) {
  for (const CpuPreset& preset : kPresets) {
    if (preset.name == name) return &preset;
  }
  return nullptr;
}

}  // namespace pc
