#pragma once

#include <cstdint>
#include <optional>

#include "pc/board/memory.h"
#include "pc/board/processor.h"
#include "pc/board/vector_table.h"
#include "pc/chips/cmos.h"
#include "pc/chips/keyboard.h"

namespace pc {

// The system BIOS: the timer interrupt that counts the tick word pair at 0040:006C, the user
// timer hook (1Ch), the keyboard services (16h), line 9's hand-over to line 2's vector (71h to
// 0Ah), and an IRET for every vector nobody claims.
class Bios {
 public:
  static constexpr FarPtr kIretStub{0xFF53, 0xF000};
  static constexpr FarPtr kTimerHandler{0xFEA5, 0xF000};
  static constexpr FarPtr kLine9Redirect{0x0100, 0xF000};

  Bios(Processor& cpu, Memory& memory, VectorTable& vectors, Cmos& cmos, Keyboard& keyboard);

  // Power-on: vectors, data area, the tick count from the real-time clock.
  void Boot();

  std::uint32_t Ticks() const;
  void SetTicks(std::uint32_t ticks);

  // Function 00h: waits for a key; scan code high, character low.
  std::uint16_t ReadKey();
  // Function 01h: the next key without taking it.
  std::optional<std::uint16_t> PeekKey() const;

 private:
  void TimerInterrupt();
  Processor& cpu_;
  Memory& memory_;
  VectorTable& vectors_;
  Cmos& cmos_;
  Keyboard& keyboard_;
};

}  // namespace pc
