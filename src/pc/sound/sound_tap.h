#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "pc/board/virtual_time.h"

namespace pc {

// A device's own sample stream, as the device received it: one frame per value the program
// sent, stamped with its virtual time. Off until the host gives it a sink.
class SoundTap {
 public:
  // One frame: `channels` values; 8-bit taps hold bytes 0..255, 16-bit taps signed values.
  using Sink = std::function<void(TimeNs time, std::span<const std::int16_t> frame)>;

  // `clockHz` is the clock whose ticks space the frames (the timer's for the devices it feeds),
  // so that a listener can recover the exact rate from the times between frames.
  SoundTap(std::string name, int channels, int bitsPerSample, std::int64_t clockHz)
      : name_(std::move(name)),
        channels_(channels),
        bitsPerSample_(bitsPerSample),
        clockHz_(clockHz) {}

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int bitsPerSample() const { return bitsPerSample_; }
  std::int64_t clockHz() const { return clockHz_; }
  // The frames' own rate when the device knows it (a DAC clocked by its own crystal); 0 when
  // it is to be found from the times between frames.
  int rateHz() const { return rateHz_; }

  // A device whose format is programmed (the Sound Blaster's DAC) changes it between frames;
  // a listener that kept frames of the old format starts again.
  void SetFormat(int channels, int bitsPerSample, int rateHz) {
    channels_ = channels;
    bitsPerSample_ = bitsPerSample;
    rateHz_ = rateHz;
  }

  void SetSink(Sink sink) { sink_ = std::move(sink); }
  bool Active() const { return static_cast<bool>(sink_); }

  void Record(TimeNs time, std::int16_t value) {
    if (sink_) sink_(time, std::span<const std::int16_t>(&value, 1));
  }
  void Record(TimeNs time, std::int16_t left, std::int16_t right) {
    const std::array<std::int16_t, 2> frame{left, right};
    if (sink_) sink_(time, frame);
  }

 private:
  std::string name_;
  int channels_ = 1;
  int bitsPerSample_ = 8;
  std::int64_t clockHz_ = 0;
  int rateHz_ = 0;
  Sink sink_;
};

}  // namespace pc
