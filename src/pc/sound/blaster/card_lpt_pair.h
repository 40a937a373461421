#pragma once

#include "pc/board/virtual_time.h"
#include "pc/sound/blaster/sb_dac.h"
#include "pc/sound/lpt_dac.h"

namespace pc {

// A Sound Blaster played sample by sample (DSP command 10h) together with a DAC on the printer
// port: a card with one output and a one-channel DAC make a stereo pair only as whoever owned
// both wired them, each into its own side of the amplifier. While both are played, within
// kReleaseNs of each other, the card is heard on the left alone and LPT1's DAC steps aside: the
// right side is the DAC on LPT2, which carries the same bytes (a player writes both ports, for
// a DAC may sit on either). A DMA transfer, or port writes without the card's for kReleaseNs,
// end the pair.
class CardLptPair {
 public:
  static constexpr TimeNs kReleaseNs = 20 * kNsPerMillisecond;

  CardLptPair(SbDac& card, LptDac& lpt1Dac);
  ~CardLptPair();
  CardLptPair(const CardLptPair&) = delete;
  CardLptPair& operator=(const CardLptPair&) = delete;

  bool Engaged() const { return engaged_; }

 private:
  void CardUsed(TimeNs now, bool direct);
  void PortWritten(TimeNs now);
  void Engage(TimeNs now, bool engaged);
  static bool Recent(TimeNs write, TimeNs now) {
    return write != kNever && now - write <= kReleaseNs;
  }

  SbDac& card_;
  LptDac& lpt1Dac_;
  bool engaged_ = false;
  TimeNs lastCardWrite_ = kNever;
  TimeNs lastPortWrite_ = kNever;
};

}  // namespace pc
