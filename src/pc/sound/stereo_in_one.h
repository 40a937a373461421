#pragma once

#include <cstdint>

#include "pc/chips/parallel_port.h"
#include "pc/sound/lpt_dac.h"
#include "pc/sound/output_mix.h"
#include "pc/sound/sound_tap.h"

namespace pc {

// What sits on LPT1: a plain DAC, the Stereo-In-One adapter, or whichever the program drives.
enum class Lpt1Attachment : std::uint8_t { kDac, kStereoInOne, kAuto };

// The Stereo-In-One: two 8-bit DACs behind one printer port. A control bit going from 1 to 0
// latches the data lines into one DAC: bit 0 (strobe) the left one, bit 1 (auto feed) the right
// one. Between latches the data lines carry anything (the program parks them at FFh), which a
// plain DAC on the same lines would play as a loud buzz; so this plug decides who is heard.
//
// kDac: only the plain DAC. kStereoInOne: only the adapter. kAuto: the plain DAC until the
// control lines show a strobe, then the adapter; the plain DAC comes back once data is written
// for kReleaseNs without a strobe (the program switched to a plain-DAC device).
class StereoInOne : public ParallelPortDevice {
 public:
  static constexpr TimeNs kReleaseNs = 20 * kNsPerMillisecond;

  StereoInOne(OutputMix& mix, LptDac& plainDac, Lpt1Attachment attachment);
  ~StereoInOne() override;
  StereoInOne(const StereoInOne&) = delete;
  StereoInOne& operator=(const StereoInOne&) = delete;

  void DataWritten(TimeNs now, std::uint8_t data) override;
  void ControlWritten(TimeNs now, std::uint8_t control) override;

  Lpt1Attachment attachment() const { return attachment_; }
  bool Engaged() const { return engaged_; }
  std::uint8_t Left() const { return left_; }
  std::uint8_t Right() const { return right_; }
  // One stereo frame (left, right) at each latch of the right DAC, which ends the program's frame.
  SoundTap& tap() { return tap_; }

 private:
  void Engage(TimeNs now, bool engaged);

  OutputMix& outputMix_;
  LptDac& plainDac_;
  Lpt1Attachment attachment_;
  OutputMix::SourceId leftSource_;
  OutputMix::SourceId rightSource_;
  SoundTap tap_;
  std::uint8_t data_ = 0x80;
  std::uint8_t control_ = 0x0C;
  std::uint8_t left_ = 0x80;
  std::uint8_t right_ = 0x80;
  bool engaged_ = false;
  TimeNs lastStrobe_ = 0;
};

}  // namespace pc
