/*
 * Holds the latches of the two adapter DACs and decides whether they or the plain DAC are heard. A
 * data byte only waits in data_ until a control write drops bit 0 or 1, which copies it to the
 * left or right latch. Engage swaps the two outputs, silencing one side as it gives the line to
 * the other.
 */
#include "pc/sound/stereo_in_one.h"

#include "pc/chips/pit.h"

namespace pc {

StereoInOne::StereoInOne(OutputMix& mix, LptDac& plainDac, Lpt1Attachment attachment)
    : outputMix_(mix),
      plainDac_(plainDac),
      attachment_(attachment),
      leftSource_(mix.AddSource(OutputMix::Pan::kLeft, OutputMix::Coupling::kAc)),
      rightSource_(mix.AddSource(OutputMix::Pan::kRight, OutputMix::Coupling::kAc)),
      tap_("stereoinone", 2, 8, Pit::kClockHz) {
  outputMix_.AddTap(tap_);
  if (attachment_ == Lpt1Attachment::kStereoInOne) Engage(0, true);
}

StereoInOne::~StereoInOne() {
  outputMix_.RemoveTap(tap_);
  outputMix_.RemoveSource(rightSource_);
  outputMix_.RemoveSource(leftSource_);
}

void StereoInOne::Engage(TimeNs now, bool engaged) {
  engaged_ = engaged;
  plainDac_.SetConnected(now, !engaged);
  outputMix_.SetLevel(leftSource_, now, engaged ? LptDac::LevelOf(left_) : 0);
  outputMix_.SetLevel(rightSource_, now, engaged ? LptDac::LevelOf(right_) : 0);
}

void StereoInOne::DataWritten(TimeNs now, std::uint8_t data) {
  data_ = data;
  if (attachment_ == Lpt1Attachment::kAuto && engaged_ && now - lastStrobe_ > kReleaseNs) {
    Engage(now, false);
  }
  plainDac_.DataWritten(now, data);
}

void StereoInOne::ControlWritten(TimeNs now, std::uint8_t control) {
  // Going from 0Fh to 0Dh leaves 02h here, so only the right latch takes the waiting byte.
  const std::uint8_t falling = control_ & ~control;
  control_ = control;
  if (attachment_ == Lpt1Attachment::kDac || (falling & 0x03) == 0) return;
  lastStrobe_ = now;
  if (falling & 0x01) left_ = data_;
  if (falling & 0x02) right_ = data_;
  // The latches are already updated, so Engage puts out the new byte itself, along with the other
  // side's old one.
  if (!engaged_) {
    Engage(now, true);
  } else {
    if (falling & 0x01) outputMix_.SetLevel(leftSource_, now, LptDac::LevelOf(left_));
    if (falling & 0x02) outputMix_.SetLevel(rightSource_, now, LptDac::LevelOf(right_));
  }
  if (falling & 0x02) tap_.Record(now, left_, right_);
}

}  // namespace pc
