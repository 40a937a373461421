/*
 * Turns port B and timer channel 2 into a one-bit sound source for the mixer. Each change first
 * renders up to its own time with the old state, then drops the cached next edge. The mixer asks
 * NextEdge when the cone will flip and calls TakeEdge on getting there, which moves the cone and
 * sets the level.
 */
#include "pc/speaker.h"

#include <algorithm>

namespace pc {

Speaker::Speaker(PortBus& bus, Pit& pit, const Clock& clock, Speakers& speakers)
    : bus_(bus),
      pit_(pit),
      clock_(clock),
      speakers_(speakers),
      source_(speakers.AddSource(Speakers::Pan::kCentre, Speakers::Coupling::kAc)),
      tap_("speaker", 1, 8, Pit::kClockHz) {
  bus_.Map(
      kPortB, kPortB, [this](std::uint16_t) { return Read(clock_.Now()); },
      [this](std::uint16_t, std::uint8_t value) { Write(value, clock_.Now()); });
  speakers_.AddEdgeSource(*this);
  speakers_.AddTap(tap_);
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

Speaker::~Speaker() {
  // The listeners capture this, so they go before the object does.
  pit_.SetLoadListener(2, nullptr);
  pit_.SetChangeListener(2, nullptr);
  speakers_.RemoveTap(tap_);
  speakers_.RemoveEdgeSource(*this);
  speakers_.RemoveSource(source_);
  bus_.Unmap(kPortB, kPortB);
}

void Speaker::CatchUp(TimeNs now) {
  speakers_.RenderUpTo(now);
  checkedAt_ = std::max(checkedAt_, now);
}

std::uint8_t Speaker::Read(TimeNs now) {
  CatchUp(now);
  std::uint8_t value = portB_ & 0x0F;
  if ((Pit::ClockAt(now) / kRefreshClocks) & 1) value |= kRefreshBit;
  if (pit_.Output(2, now)) value |= kTimer2Bit;
  return value;
}

void Speaker::Write(std::uint8_t value, TimeNs now) {
  CatchUp(now);
  portB_ = value;
  nextEdgeKnown_ = false;
  pit_.SetGate(2, (value & kGateBit) != 0, now);
  speakers_.RenderUpTo(now);  // takes the new state at once
}

TimeNs Speaker::NextEdge() {
  if (!nextEdgeKnown_) {
    nextEdge_ = ComputeNextEdge();
    nextEdgeKnown_ = true;
  }
  return nextEdge_;
}

TimeNs Speaker::ComputeNextEdge() const {
  // With the data bit off the cone has to rest: if it is still out, the edge is due at once,
  // otherwise none comes until a write clears the cache.
  if ((portB_ & kDataBit) == 0) return cone_ ? checkedAt_ : kNever;
  if (pit_.Output(2, checkedAt_) != cone_) return checkedAt_;
  return pit_.NextOutputChange(2, checkedAt_);
}

void Speaker::TakeEdge(TimeNs at) {
  nextEdgeKnown_ = false;
  // The time checked never runs backwards, even for an edge dated before it.
  checkedAt_ = std::max(checkedAt_, at);
  cone_ = Driven(checkedAt_);
  speakers_.SetLevel(source_, checkedAt_, cone_ ? kConeLevel : 0);
}

}  // namespace pc
