/*
 * Turns port B writes and timer channel 2's output into a two-level cone signal for the output
 * mix. Edges are pulled, not pushed: NextEdge answers when the cone next moves and TakeEdge moves
 * it and sets the source's level. Whatever alters the port or the channel first renders up to that
 * moment with the old state, then drops the cached edge.
 */
#include "pc/sound/pc_speaker.h"

#include <algorithm>

namespace pc {

PcSpeaker::PcSpeaker(PortBus& bus, Pit& pit, const Clock& clock, OutputMix& mix)
    : bus_(bus),
      pit_(pit),
      clock_(clock),
      outputMix_(mix),
      source_(mix.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kCone)),
      tap_("speaker", 1, 8, Pit::kClockHz) {
  bus_.Map(
      kPortB, kPortB, [this](std::uint16_t) { return Read(clock_.Now()); },
      [this](std::uint16_t, std::uint8_t value) { Write(value, clock_.Now()); });
  outputMix_.AddEdgeSource(*this);
  outputMix_.AddTap(tap_);
  // Render with the old state before channel 2 changes; the change itself shows up as an edge.
  pit_.SetChangeListener(2, [this](int, TimeNs now) {
    CatchUp(now);
    nextEdgeKnown_ = false;
  });
  pit_.SetLoadListener(2, [this](int, TimeNs now, std::uint32_t count) {
    tap_.Record(now, static_cast<std::int16_t>(count & 0xFF));
  });
  pit_.SetGate(2, false, clock_.Now());
}

// The callbacks hold `this`, so each is withdrawn before the members go.
PcSpeaker::~PcSpeaker() {
  pit_.SetLoadListener(2, nullptr);
  pit_.SetChangeListener(2, nullptr);
  outputMix_.RemoveTap(tap_);
  outputMix_.RemoveEdgeSource(*this);
  outputMix_.RemoveSource(source_);
  bus_.Unmap(kPortB, kPortB);
}

void PcSpeaker::CatchUp(TimeNs now) {
  outputMix_.RenderUpTo(now);
  // Never moves back, even if `now` is earlier than an edge already taken.
  checkedAt_ = std::max(checkedAt_, now);
}

std::uint8_t PcSpeaker::Read(TimeNs now) {
  CatchUp(now);
  std::uint8_t value = portB_ & 0x0F;
  // Clocks 0 to 17 read 0, 18 to 35 read 1, 36 to 53 read 0 again.
  if ((Pit::ClockAt(now) / kRefreshClocks) & 1) value |= kRefreshBit;
  if (pit_.Output(2, now)) value |= kTimer2Bit;
  return value;
}

void PcSpeaker::Write(std::uint8_t value, TimeNs now) {
  // Must precede the new port value, or time already past would sound with the new bits.
  CatchUp(now);
  portB_ = value;
  nextEdgeKnown_ = false;
  pit_.SetGate(2, (value & kGateBit) != 0, now);
  outputMix_.RenderUpTo(now);  // takes the new state at once
}

TimeNs PcSpeaker::NextEdge() {
  if (!nextEdgeKnown_) {
    nextEdge_ = ComputeNextEdge();
    nextEdgeKnown_ = true;
  }
  return nextEdge_;
}

TimeNs PcSpeaker::ComputeNextEdge() const {
  // With the data bit off the cone must be in: if still out, its edge is due at once.
  if ((portB_ & kDataBit) == 0) return cone_ ? checkedAt_ : kNever;
  if (pit_.Output(2, checkedAt_) != cone_) return checkedAt_;
  return pit_.NextOutputChange(2, checkedAt_);
}

void PcSpeaker::TakeEdge(TimeNs at) {
  nextEdgeKnown_ = false;
  checkedAt_ = std::max(checkedAt_, at);
  cone_ = Driven(checkedAt_);
  outputMix_.SetLevel(source_, checkedAt_, cone_ ? kConeLevel : 0);
}

}  // namespace pc
