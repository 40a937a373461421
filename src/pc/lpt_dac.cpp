/*
 * Turns the bytes written to a printer port into the level of one directly coupled mixer source,
 * and records each byte in a tap as well.
 */
#include "pc/lpt_dac.h"

#include "pc/pit.h"

namespace pc {

LptDac::LptDac(Speakers& speakers, Speakers::Pan pan, std::string tapName)
    : speakers_(speakers),
      source_(speakers.AddSource(pan, Speakers::Coupling::kDirect)),
      tap_(std::move(tapName), 1, 8, Pit::kClockHz) {
  speakers_.AddTap(tap_);
}

LptDac::~LptDac() {
  speakers_.RemoveTap(tap_);
  speakers_.RemoveSource(source_);
}

void LptDac::DataWritten(TimeNs now, std::uint8_t data) {
  // Kept even while disconnected, so that SetConnected can bring back the last byte's level
  // without a new write.
  data_ = data;
  tap_.Record(now, data);
  if (connected_) speakers_.SetLevel(source_, now, LevelOf(data));
}

void LptDac::SetConnected(TimeNs now, bool connected) {
  if (connected == connected_) return;
  connected_ = connected;
  speakers_.SetLevel(source_, now, connected ? LevelOf(data_) : 0);
}

}  // namespace pc
