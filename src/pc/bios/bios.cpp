#include "pc/bios/bios.h"

#include "pc/program_types.h"

namespace pc {

Bios::Bios(Processor& cpu, Memory& memory, VectorTable& vectors, Cmos& cmos, Keyboard& keyboard)
    : cpu_(cpu), memory_(memory), vectors_(vectors), cmos_(cmos), keyboard_(keyboard) {}

void Bios::Boot() {
  VectorTable& vectors = vectors_;
  vectors.PlaceBiosCode(kIretStub, [] {});
  vectors.PlaceBiosCode(kTimerHandler, [this] { TimerInterrupt(); });
  // The AT's line 9 is the XT's line 2 moved behind the cascade: the BIOS ends its interrupt at
  // the second controller and hands it to line 2's vector.
  vectors.PlaceBiosCode(kLine9Redirect, [this] {
    cpu_.Out(0xA0, 0x20);
    cpu_.CallInterrupt(0x0A);
  });
  for (int v = 0; v < 256; ++v) vectors.Set(static_cast<std::uint8_t>(v), kIretStub);
  vectors.Set(0x08, kTimerHandler);
  vectors.Set(0x71, kLine9Redirect);

  Memory& memory = memory_;
  memory.Write16(bda::kLpt1Port, 0x378);
  memory.Write16(bda::kLpt2Port, 0x278);
  memory.Write16(bda::kEquipment, 0x8063);  // two printers, VGA colour, FPU, floppy drives
  memory.Write16(bda::kMemoryKib, 640);
  const DateTime now = cmos_.Now();
  SetTicks(static_cast<std::uint32_t>(now.SecondsOfDay() * 1193182 / 65536));
}

std::uint32_t Bios::Ticks() const {
  return memory_.Read32(bda::kTimerTicks);
}

void Bios::SetTicks(std::uint32_t ticks) {
  memory_.Write32(bda::kTimerTicks, ticks);
}

void Bios::TimerInterrupt() {
  Memory& memory = memory_;
  std::uint32_t ticks = memory.Read32(bda::kTimerTicks) + 1;
  if (ticks >= bda::kTicksPerDay) {
    ticks = 0;
    memory.Write8(bda::kMidnightFlag, 1);
  }
  memory.Write32(bda::kTimerTicks, ticks);
  cpu_.CallInterrupt(0x1C);
  cpu_.Out(0x20, 0x20);
}

std::uint16_t Bios::ReadKey() {
  for (;;) {
    if (auto key = keyboard_.Pop()) return *key;
    cpu_.Halt();
  }
}

std::optional<std::uint16_t> Bios::PeekKey() const {
  return keyboard_.Peek();
}

}  // namespace pc
