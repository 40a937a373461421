#pragma once

#include <cstdint>

#include "pc/board/port_bus.h"

namespace pc {

// One 8259A interrupt controller: fixed priority, edge-triggered requests, non-specific and
// specific EOI, the IRR/ISR read select of OCW3 and the ICW1..ICW4 initialisation sequence.
class Pic8259 {
 public:
  explicit Pic8259(std::uint8_t vectorBase) : vectorBase_(vectorBase) {}

  std::uint8_t ReadCommand() const { return readIsr_ ? isr_ : irr_; }
  std::uint8_t ReadData() const { return imr_; }
  void WriteCommand(std::uint8_t value);
  void WriteData(std::uint8_t value);

  void Request(int input) { irr_ |= static_cast<std::uint8_t>(1u << input); }
  // Highest-priority input among `requests` not blocked by an in-service input; -1 if none.
  int Highest(std::uint8_t requests) const;
  void Acknowledge(int input);

  std::uint8_t irr() const { return irr_; }
  std::uint8_t isr() const { return isr_; }
  std::uint8_t imr() const { return imr_; }
  std::uint8_t vectorBase() const { return vectorBase_; }

 private:
  std::uint8_t vectorBase_;
  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t imr_ = 0;
  bool readIsr_ = false;
  int initStep_ = 0;  // 0 = operating; 2..4 = next ICW expected
  bool expectIcw4_ = false;
  bool single_ = false;
};

// The AT's two controllers: the slave's output drives the master's input 2.
class PicPair {
 public:
  static constexpr std::uint16_t kMasterCommand = 0x20;
  static constexpr std::uint16_t kMasterData = 0x21;
  static constexpr std::uint16_t kSlaveCommand = 0xA0;
  static constexpr std::uint16_t kSlaveData = 0xA1;
  static constexpr int kCascadeInput = 2;

  explicit PicPair(PortBus& bus);
  ~PicPair();
  PicPair(const PicPair&) = delete;
  PicPair& operator=(const PicPair&) = delete;

  // A device's rising edge on IRQ line 0..15.
  void RaiseIrq(int line);
  // Whether any line asks, masked or not: most delivery points find none and look no further.
  bool AnyRequest() const { return (master_.irr() | slave_.irr()) != 0; }
  // The line the CPU would be interrupted by now, or -1.
  int PendingLine() const;
  // The CPU takes the interrupt: request to in-service; answers the vector number.
  std::uint8_t Acknowledge(int line);

  const Pic8259& master() const { return master_; }
  const Pic8259& slave() const { return slave_; }

 private:
  PortBus& bus_;
  Pic8259 master_{0x08};
  Pic8259 slave_{0x70};
};

}  // namespace pc
