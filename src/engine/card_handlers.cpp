// The card devices' interrupt handlers: one block played. Each acknowledges the card, serves a
// stop or a filter request, programs the card again after a rate change, re-arms the single-
// cycle modes and enters the block handler, which acknowledges at the controllers.
#include "engine/card_io.h"
#include "engine/card_modes.h"
#include "engine/mixer.h"
#include "engine/playback_state.h"
#include "engine/sound_card.h"
#include "pc/program_interface.h"

namespace {

// The driver's block handler, as the device was started.
BlockPlayedHandler blockEnd = nullptr;

bool Sb16Device(CardMode mode) {
  return mode == CardMode::kSb16Mono || mode == CardMode::kSb16Stereo;
}

void SetTimeConstant() {
  DspWrite(kTimeConstant);
  DspWrite(static_cast<std::uint8_t>(playback.timeConstant));
}

void Transfer(std::uint8_t command, std::uint8_t format, std::uint16_t length) {
  DspWrite(command);
  DspWrite(format);
  DspWriteLength(length);
}

// Rate and DMA again; the transfer restarts at block A.
void Reprogram(CardMode mode, std::uint16_t length) {
  switch (mode) {
    case CardMode::kSb:
      ProgramCardDma(mode);
      SetTimeConstant();
      return;
    case CardMode::kSb20:
    case CardMode::kPro:
      ProgramCardDma(mode);
      SetTimeConstant();
      DspWrite(kBlockSize);
      DspWriteLength(length);
      return;
    case CardMode::kSb20OnSb16:
      DspReset();
      SetTimeConstant();
      Transfer(kAutoInit8, kMonoUnsigned, length);
      ProgramCardDma(mode);
      return;
    case CardMode::kProOnSb16:
      DspReset();
      ProgramCardDma(mode);
      SetTimeConstant();
      Transfer(kAutoInit8, kStereoUnsigned, length);
      return;
    case CardMode::kSb16Mono:
    case CardMode::kSb16Stereo:
      DspReset();
      ProgramCardDma(mode);
      SetTimeConstant();
      Transfer(kAutoInit16, mode == CardMode::kSb16Stereo ? kStereoSigned : kMonoSigned, length);
      return;
  }
}

void ServeCardInterrupt(CardMode mode) {
  pc::In(Sb16Device(mode) ? soundCard.Acknowledge16Port() : soundCard.ReadStatusPort());
  if (stopRequest) {
    // The auto-initialised modes are reset; the SB 16's mono transfer starves on its masked
    // channel, and the next start resets the DSP anyway.
    if (mode == CardMode::kSb20OnSb16 || mode == CardMode::kProOnSb16 ||
        mode == CardMode::kSb16Stereo) {
      DspReset();
    }
    AcknowledgeCardInterrupt();
    stopRequest = false;
    stopAcknowledged = true;
    if (Sb16Device(mode) && soundCard.highDma != 0) {
      pc::Out(kDma16Mask, static_cast<std::uint8_t>(soundCard.highDma | kMaskOn));
    } else {
      pc::Out(kDma8Mask, static_cast<std::uint8_t>(soundCard.dmaChannel | kMaskOn));
    }
    return;
  }
  // Only the devices with the mixer's output stage serve the filter switch; the mono devices
  // of the older cards leave the request for a later device.
  if (filterToggleRequest && mode != CardMode::kSb && mode != CardMode::kSb20 &&
      mode != CardMode::kSb20OnSb16) {
    ApplyOutputFilter();
    filterToggleRequest = false;
  }
  const std::uint16_t length = CardBlockLength(mode);
  if (playback.reprogramCard) {
    Reprogram(mode, length);
    playback.reprogramCard = false;
  }
  if (mode == CardMode::kSb) {
    DspWrite(kSingleCycle8);
    DspWriteLength(length);
  } else if (mode == CardMode::kSb20 || mode == CardMode::kPro) {
    DspWrite(kHighSpeed8);
  }
  blockEnd();
}

template <CardMode kMode>
void CardInterrupt() {
  ServeCardInterrupt(kMode);
}

}  // namespace

pc::InterruptHandler CardInterruptHandler(CardMode mode, BlockPlayedHandler blockPlayed) {
  blockEnd = blockPlayed;
  switch (mode) {
    case CardMode::kSb:
      return CardInterrupt<CardMode::kSb>;
    case CardMode::kSb20:
      return CardInterrupt<CardMode::kSb20>;
    case CardMode::kSb20OnSb16:
      return CardInterrupt<CardMode::kSb20OnSb16>;
    case CardMode::kPro:
      return CardInterrupt<CardMode::kPro>;
    case CardMode::kProOnSb16:
      return CardInterrupt<CardMode::kProOnSb16>;
    case CardMode::kSb16Mono:
      return CardInterrupt<CardMode::kSb16Mono>;
    case CardMode::kSb16Stereo:
      return CardInterrupt<CardMode::kSb16Stereo>;
  }
  return CardInterrupt<CardMode::kSb>;
}
