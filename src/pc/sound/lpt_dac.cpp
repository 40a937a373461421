/*
 * Turns each byte on the port's data lines into a timed output level, which reaches the mix only
 * while the DAC is connected and has not stepped aside.
 */
#include "pc/sound/lpt_dac.h"

#include "pc/chips/pit.h"

namespace pc {

LptDac::LptDac(OutputMix& mix, OutputMix::Pan pan, std::string tapName)
    : outputMix_(mix),
      source_(mix.AddSource(pan, OutputMix::Coupling::kAc)),
      tap_(std::move(tapName), 1, 8, Pit::kClockHz) {
  outputMix_.AddTap(tap_);
}

LptDac::~LptDac() {
  outputMix_.RemoveTap(tap_);
  outputMix_.RemoveSource(source_);
}

void LptDac::DataWritten(TimeNs now, std::uint8_t data) {
  if (writeListener_ != nullptr) writeListener_(listenerContext_, now);
  // Kept even while the DAC is not heard, so that SetConnected and SetSteppedAside can bring back
  // the level of the latest byte.
  data_ = data;
  tap_.Record(now, data);
  if (Heard()) outputMix_.SetLevel(source_, now, LevelOf(data));
}

void LptDac::SetConnected(TimeNs now, bool connected) {
  if (connected == connected_) return;
  connected_ = connected;
  outputMix_.SetLevel(source_, now, Heard() ? LevelOf(data_) : 0);
}

void LptDac::SetSteppedAside(TimeNs now, bool aside) {
  if (aside == steppedAside_) return;
  steppedAside_ = aside;
  outputMix_.SetLevel(source_, now, Heard() ? LevelOf(data_) : 0);
}

}  // namespace pc
