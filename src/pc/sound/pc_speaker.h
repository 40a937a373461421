#pragma once

#include <cstdint>

#include "pc/board/port_bus.h"
#include "pc/chips/pit.h"
#include "pc/sound/output_mix.h"
#include "pc/sound/sound_tap.h"

namespace pc {

// System control port B (61h) and the PC speaker behind it. Bit 0 gates timer channel 2, bit 1
// lets its output through to the speaker; reads add the refresh toggle (bit 4) and channel 2's
// output (bit 5). The cone is out while channel 2's output and bit 1 are both high, so a mode-0
// count written once per frame sets how long the cone is in: the pulse width is the level.
class PcSpeaker : public OutputMix::EdgeSource {
 public:
  static constexpr std::uint16_t kPortB = 0x61;
  static constexpr std::uint8_t kGateBit = 0x01;
  static constexpr std::uint8_t kDataBit = 0x02;
  static constexpr std::uint8_t kRefreshBit = 0x10;
  static constexpr std::uint8_t kTimer2Bit = 0x20;
  // The cone fully out, on the mix's scale. AC-coupled: the resting level is no sound.
  static constexpr std::int32_t kConeLevel = 24'576;
  // DRAM refresh requests come every 18 timer clocks (15.1 µs); bit 4 flips at each.
  static constexpr std::int64_t kRefreshClocks = 18;

  PcSpeaker(PortBus& bus, Pit& pit, const Clock& clock, OutputMix& mix);
  ~PcSpeaker() override;
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  std::uint8_t Read(TimeNs now);
  void Write(std::uint8_t value, TimeNs now);
  bool ConeOut() const { return cone_; }
  // The count bytes written to channel 2, one a frame: the pulse widths as the program sent them.
  SoundTap& tap() { return tap_; }

  TimeNs NextEdge() override;
  void TakeEdge(TimeNs at) override;

 private:
  bool Driven(TimeNs t) const { return (portB_ & kDataBit) != 0 && pit_.Output(2, t); }
  void CatchUp(TimeNs now);
  TimeNs ComputeNextEdge() const;

  PortBus& bus_;
  Pit& pit_;
  const Clock& clock_;
  OutputMix& outputMix_;
  OutputMix::SourceId source_;
  SoundTap tap_;
  std::uint8_t portB_ = 0;
  bool cone_ = false;
  TimeNs checkedAt_ = 0;  // the cone's state is known up to here
  TimeNs nextEdge_ = kNever;
  bool nextEdgeKnown_ = false;  // until channel 2 or port B changes
};

}  // namespace pc
