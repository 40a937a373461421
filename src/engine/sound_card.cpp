#include "engine/sound_card.h"

SoundCard soundCard;
CardOutputState cardOutput;

std::uint8_t CardIrqVector() {
  if (soundCard.irqLine == 0) return 0;
  return static_cast<std::uint8_t>(soundCard.irqLine < 8 ? 8 + soundCard.irqLine
                                                         : 0x70 + soundCard.irqLine - 8);
}
