#pragma once

#include <cstdint>

#include <functional>
#include <map>
#include <vector>
#include "pc/program_types.h"

#include "pc/board/memory.h"

namespace pc {

// The real-mode interrupt vector table at 0000:0000, four bytes a vector in the machine's
// memory, so that software may read and write an entry as two words. Native code (the BIOS's
// handlers and the program's) is given far addresses of its own; calling such an address runs
// the function registered there.
class VectorTable {
 public:
  // Where native handlers of the BIOS and of the program appear to live.
  static constexpr std::uint16_t kBiosSegment = 0xF000;
  static constexpr std::uint16_t kProgramCodeSegment = 0x1000;

  explicit VectorTable(Memory& memory) : memory_(memory) {}

  FarPtr Get(std::uint8_t vector) const { return FarPtr::FromRaw(memory_.Read32(vector * 4u)); }
  void Set(std::uint8_t vector, FarPtr address) { memory_.Write32(vector * 4u, address.Raw()); }

  // The far address of a program handler; the same function always gets the same address.
  FarPtr AddressOf(InterruptHandler handler);
  // Places machine code (BIOS) at a chosen address.
  void PlaceBiosCode(FarPtr address, std::function<void()> code);

  // The code at `address`, or an empty function when nothing native lives there.
  const std::function<void()>* CodeAt(FarPtr address) const;

 private:
  Memory& memory_;
  std::map<InterruptHandler, FarPtr> programAddresses_;
  std::map<std::uint32_t, std::function<void()>> code_;
  // The last address looked up: a timer-fed device calls the same handler thousands of times a
  // second. Map nodes stay put, so the pointer stays valid.
  mutable std::uint32_t lastRaw_ = 0;
  mutable const std::function<void()>* lastCode_ = nullptr;
  std::uint16_t nextProgramOffset_ = 0x0100;
};

}  // namespace pc
