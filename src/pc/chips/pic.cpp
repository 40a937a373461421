#include "pc/chips/pic.h"

#include <bit>

namespace pc {

void Pic8259::WriteCommand(std::uint8_t value) {
  if (value & 0x10) {  // ICW1
    initStep_ = 2;
    expectIcw4_ = (value & 0x01) != 0;
    single_ = (value & 0x02) != 0;
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    readIsr_ = false;
    return;
  }
  if (value & 0x08) {  // OCW3
    if (value & 0x02) readIsr_ = (value & 0x01) != 0;
    return;
  }
  // OCW2
  switch (value & 0xE0) {
    case 0x20:  // non-specific EOI: the highest-priority (lowest) input in service
      isr_ = static_cast<std::uint8_t>(isr_ & (isr_ - 1));
      break;
    case 0x60:  // specific EOI
      isr_ = static_cast<std::uint8_t>(isr_ & ~(1u << (value & 7)));
      break;
    default:  // rotation commands: not used by DOS software of this kind
      break;
  }
}

void Pic8259::WriteData(std::uint8_t value) {
  switch (initStep_) {
    case 2:
      vectorBase_ = value & 0xF8;
      initStep_ = single_ ? (expectIcw4_ ? 4 : 0) : 3;
      return;
    case 3:
      initStep_ = expectIcw4_ ? 4 : 0;
      return;
    case 4:
      initStep_ = 0;
      return;
    default:
      imr_ = value;
  }
}

int Pic8259::Highest(std::uint8_t requests) const {
  const unsigned both = static_cast<unsigned>(isr_ | requests);
  if (both == 0) return -1;
  // An input in service holds back its own requests and those of lower priority.
  const int first = std::countr_zero(both);
  return (isr_ >> first) & 1 ? -1 : first;
}

void Pic8259::Acknowledge(int input) {
  irr_ = static_cast<std::uint8_t>(irr_ & ~(1u << input));
  isr_ = static_cast<std::uint8_t>(isr_ | (1u << input));
}

namespace {

// Each controller's two ports, straight to the chip: the end of every timer interrupt writes
// here.
std::uint8_t ReadController(void* chip, std::uint16_t port) {
  const auto& pic = *static_cast<Pic8259*>(chip);
  return (port & 1) == 0 ? pic.ReadCommand() : pic.ReadData();
}
void WriteController(void* chip, std::uint16_t port, std::uint8_t value) {
  auto& pic = *static_cast<Pic8259*>(chip);
  if ((port & 1) == 0) {
    pic.WriteCommand(value);
  } else {
    pic.WriteData(value);
  }
}

}  // namespace

PicPair::PicPair(PortBus& bus) : bus_(bus) {
  // The BIOS leaves both controllers initialised with every line unmasked except those it does
  // not serve; the timer, keyboard and cascade lines are open.
  master_.WriteData(0xB8);
  slave_.WriteData(0xBD);
  bus_.Map(kMasterCommand, kMasterData, &master_, ReadController, WriteController);
  bus_.Map(kSlaveCommand, kSlaveData, &slave_, ReadController, WriteController);
}

PicPair::~PicPair() {
  bus_.Unmap(kMasterCommand, kMasterData);
  bus_.Unmap(kSlaveCommand, kSlaveData);
}

void PicPair::RaiseIrq(int line) {
  if (line < 8) {
    master_.Request(line);
  } else {
    slave_.Request(line - 8);
  }
}

int PicPair::PendingLine() const {
  if ((master_.irr() | slave_.irr()) == 0) return -1;  // the common case: nothing requested
  const int slaveInput = slave_.Highest(static_cast<std::uint8_t>(slave_.irr() & ~slave_.imr()));
  std::uint8_t masterRequests = master_.irr();
  if (slaveInput >= 0) masterRequests |= 1u << kCascadeInput;
  const int masterInput =
      master_.Highest(static_cast<std::uint8_t>(masterRequests & ~master_.imr()));
  if (masterInput < 0) return -1;
  if (masterInput == kCascadeInput) return slaveInput >= 0 ? 8 + slaveInput : -1;
  return masterInput;
}

std::uint8_t PicPair::Acknowledge(int line) {
  if (line < 8) {
    master_.Acknowledge(line);
    return static_cast<std::uint8_t>(master_.vectorBase() + line);
  }
  slave_.Acknowledge(line - 8);
  master_.Acknowledge(kCascadeInput);
  return static_cast<std::uint8_t>(slave_.vectorBase() + line - 8);
}

}  // namespace pc
