#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/machine.h"
#include "pc/program_interface.h"

namespace testing_support {

// Everything the machine's speakers render, as interleaved left/right samples.
class SpeakerCapture {
 public:
  explicit SpeakerCapture(pc::OutputMix& speakers) : outputMix_(speakers) {
    outputMix_.SetSink([this](std::span<const std::int16_t> frames) {
      samples_.insert(samples_.end(), frames.begin(), frames.end());
    });
  }
  ~SpeakerCapture() { outputMix_.SetSink(nullptr); }
  SpeakerCapture(const SpeakerCapture&) = delete;
  SpeakerCapture& operator=(const SpeakerCapture&) = delete;

  // Renders up to `now` and answers the frames so far.
  std::size_t RenderUpTo(pc::TimeNs now) {
    outputMix_.RenderUpTo(now);
    outputMix_.Flush();
    return frames();
  }
  std::size_t frames() const { return samples_.size() / 2; }
  std::int16_t Left(std::size_t frame) const { return samples_[2 * frame]; }
  std::int16_t Right(std::size_t frame) const { return samples_[2 * frame + 1]; }
  // Mean of one side over frames [first, last).
  double Mean(int side, std::size_t first, std::size_t last) const {
    double sum = 0;
    for (std::size_t f = first; f < last; ++f) sum += samples_[2 * f + side];
    return sum / static_cast<double>(last - first);
  }

 private:
  pc::OutputMix& outputMix_;
  std::vector<std::int16_t> samples_;
};

// The tests' stand-in for a timer-fed playback driver: the system timer interrupts
// 1,193,182 / divisor times a second and each interrupt calls `frame`.
inline std::function<void()>& TimerFrame() {
  static std::function<void()> frame;
  return frame;
}
inline void TimerFrameHandler() {
  if (TimerFrame()) TimerFrame()();
  pc::Out(0x20, 0x20);
}
inline void StartTimerFrames(std::uint16_t divisor, std::function<void()> frame) {
  TimerFrame() = std::move(frame);
  pc::dos::SetVector(8, pc::HandlerAddress(TimerFrameHandler));
  pc::Out(0x43, 0x36);
  pc::Out(0x40, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::Out(0x40, static_cast<std::uint8_t>(divisor >> 8));
}

// Runs the machine's events for `duration` of virtual time; the clock ends exactly there.
inline void RunFor(pc::Machine& machine, pc::TimeNs duration) {
  const pc::TimeNs end = machine.clock().Now() + duration;
  while (machine.scheduler().NextDue(true) <= end) machine.Halt();
  machine.clock().Set(end);
}

}  // namespace testing_support
