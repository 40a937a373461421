#pragma once

#include <cstdint>

#include "pc/board/port_bus.h"
#include "pc/board/virtual_time.h"

namespace pc {

// Whatever is plugged into a parallel port's connector: it sees the data and control lines.
class ParallelPortDevice {
 public:
  virtual ~ParallelPortDevice() = default;
  virtual void DataWritten(TimeNs now, std::uint8_t data) = 0;
  virtual void ControlWritten(TimeNs now, std::uint8_t control) {
    (void)now;
    (void)control;
  }
};

// A standard (output-only) printer port: data latch at base, status at base + 1, control at
// base + 2.
class ParallelPort {
 public:
  static constexpr std::uint16_t kLpt1Base = 0x378;
  static constexpr std::uint16_t kLpt2Base = 0x278;
  // Nothing drives the status lines; their pull-ups read as 7Fh (BUSY is inverted).
  static constexpr std::uint8_t kIdleStatus = 0x7F;

  ParallelPort(PortBus& bus, const Clock& clock, std::uint16_t base, ParallelPortDevice& device);
  ~ParallelPort();
  ParallelPort(const ParallelPort&) = delete;
  ParallelPort& operator=(const ParallelPort&) = delete;

  std::uint16_t base() const { return base_; }
  std::uint8_t Data() const { return data_; }
  std::uint8_t Control() const { return control_; }

 private:
  std::uint8_t Read(std::uint16_t port) const;
  void Write(std::uint16_t port, std::uint8_t value);

  PortBus& bus_;
  const Clock& clock_;
  std::uint16_t base_;
  ParallelPortDevice& device_;
  // 80h on the data lines at power-on keeps a DAC silent until the program writes; the BIOS's
  // printer initialisation leaves the control lines at 0Ch.
  std::uint8_t data_ = 0x80;
  std::uint8_t control_ = 0x0C;
};

}  // namespace pc
