/*
 * Stamps the latest direct card write and LPT1 write, and switches both devices through Engage
 * when the two fall within kReleaseNs.
 */
#include "pc/sound/blaster/card_lpt_pair.h"

namespace pc {

CardLptPair::CardLptPair(SbDac& card, LptDac& lpt1Dac) : card_(card), lpt1Dac_(lpt1Dac) {
  card_.SetDirectUse([this](TimeNs now, bool direct) { CardUsed(now, direct); });
  lpt1Dac_.SetWriteListener(
      [](void* pair, TimeNs now) { static_cast<CardLptPair*>(pair)->PortWritten(now); }, this);
}

CardLptPair::~CardLptPair() {
  // Both callbacks hold this object's address, so they must go before it does.
  card_.SetDirectUse(nullptr);
  lpt1Dac_.SetWriteListener(nullptr, nullptr);
}

void CardLptPair::CardUsed(TimeNs now, bool direct) {
  if (!direct) {
    lastCardWrite_ = kNever;
    if (engaged_) Engage(now, false);
    return;
  }
  lastCardWrite_ = now;
  if (!engaged_ && Recent(lastPortWrite_, now)) Engage(now, true);
}

void CardLptPair::PortWritten(TimeNs now) {
  lastPortWrite_ = now;
  const bool together = Recent(lastCardWrite_, now);
  // Acts on changes alone: a port write 25 ms after the card's last ends the pair.
  if (engaged_ != together) Engage(now, together);
}

void CardLptPair::Engage(TimeNs now, bool engaged) {
  engaged_ = engaged;
  card_.SetLeftOnly(engaged, now);
  lpt1Dac_.SetSteppedAside(now, engaged);
}

}  // namespace pc
