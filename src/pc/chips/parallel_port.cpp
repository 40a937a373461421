#include "pc/chips/parallel_port.h"

namespace pc {

ParallelPort::ParallelPort(PortBus& bus, const Clock& clock, std::uint16_t base,
                           ParallelPortDevice& device)
    : bus_(bus), clock_(clock), base_(base), device_(device) {
  // A DAC's data port is written once a frame: straight here.
  bus_.Map(
      base_, base_ + 2, this,
      [](void* self, std::uint16_t port) { return static_cast<ParallelPort*>(self)->Read(port); },
      [](void* self, std::uint16_t port, std::uint8_t value) {
        static_cast<ParallelPort*>(self)->Write(port, value);
      });
}

ParallelPort::~ParallelPort() {
  bus_.Unmap(base_, base_ + 2);
}

std::uint8_t ParallelPort::Read(std::uint16_t port) const {
  switch (port - base_) {
    case 0:
      return data_;
    case 1:
      return kIdleStatus;
    default:
      return control_ | 0xE0;  // the unused high bits read as ones
  }
}

void ParallelPort::Write(std::uint16_t port, std::uint8_t value) {
  switch (port - base_) {
    case 0:
      data_ = value;
      device_.DataWritten(clock_.Now(), value);
      break;
    case 1:
      break;  // the status lines are inputs
    default:
      control_ = value & 0x3F;
      device_.ControlWritten(clock_.Now(), control_);
  }
}

}  // namespace pc
