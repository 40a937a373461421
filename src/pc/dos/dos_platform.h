#pragma once

#include <cstdint>
#include <string_view>

#include "pc/board/memory.h"
#include "pc/board/processor.h"
#include "pc/board/vector_table.h"
#include "pc/board/virtual_time.h"
#include "pc/chips/cmos.h"
#include "pc/chips/keyboard.h"

namespace pc {

// What DOS stands on: the processor and chips, the BIOS's keyboard and tick count, the video
// BIOS's text screen. The machine provides it, so that DOS needs neither the BIOS nor the video.
class DosPlatform : public Processor {
 public:
  virtual Clock& clock() = 0;
  virtual Memory& memory() = 0;
  virtual VectorTable& vectors() = 0;
  virtual Cmos& cmos() = 0;
  virtual Keyboard& keyboard() = 0;

  // Waits in Halt() until a key comes: BIOS function 00h of interrupt 16h.
  virtual std::uint16_t ReadKey() = 0;
  virtual std::uint32_t Ticks() const = 0;
  virtual void SetTicks(std::uint32_t ticks) = 0;

  virtual void WriteText(std::string_view text) = 0;
  virtual void ClearScreen() = 0;

 protected:
  ~DosPlatform() = default;
};

}  // namespace pc
