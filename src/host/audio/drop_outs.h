#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/audio/resampler.h"

namespace host {

// What a listener heard as drop-outs: the gaps the audio device played where the sound was not
// silent. A gap in silence (the machine starting, a song loading) is not heard; a run of
// device calls that found too little counts once. Written by the device's thread, read by any.
class DropOuts {
 public:
  // One call of the device: `missing` of `asked` frames were not there; `lastPlayed` is the last
  // frame it did play from the machine (in this call or before).
  void Account(std::size_t asked, std::size_t missing, StereoFrame lastPlayed) {
    if (missing == 0) {
      inGap_ = false;
      return;
    }
    // The ring is read first: what is missing is the call's end, and a call that played
    // anything ended the gap before it.
    if (!inGap_ || missing < asked) {
      heard_ = !(lastPlayed == StereoFrame{});
      if (heard_) count_.fetch_add(1, std::memory_order_relaxed);
    }
    if (heard_) frames_.fetch_add(missing, std::memory_order_relaxed);
    inGap_ = true;
  }
  std::uint64_t Count() const { return count_.load(std::memory_order_relaxed); }
  std::uint64_t Frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::uint64_t> frames_{0};
  // The device thread's: the last call ended short, and that gap began in sound.
  bool inGap_ = false;
  bool heard_ = false;
};

}  // namespace host
