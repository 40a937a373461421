// The card devices' start and stop, and the card half of `SbPlusLptDac`.
#include "engine/card_output.h"

#include "engine/card_io.h"
#include "engine/card_modes.h"
#include "engine/mixer.h"
#include "engine/playback_state.h"
#include "engine/sound_card.h"
#include "foundation/services.h"
#include "foundation/settings.h"

namespace {

// Whether this start saved the mixer's output register, so that a stop has something to put
// back: the SB 16 devices never touch it, and a value saved by an earlier start is stale.
bool outputRegisterSaved = false;

bool Is16BitMode(CardMode mode) {
  return mode == CardMode::kSb16Mono || mode == CardMode::kSb16Stereo;
}

void DspCommand(std::uint8_t command, std::uint8_t mode, std::uint16_t length) {
  DspWrite(command);
  DspWrite(mode);
  DspWriteLength(length);
}

}  // namespace

CardMode CurrentCardMode() {
  const bool sb16 = soundCard.sb16Present;
  switch (settings.playDevice) {
    case SoundBlaster20:
      return sb16 ? CardMode::kSb20OnSb16 : CardMode::kSb20;
    case SoundBlasterPro:
      return sb16 ? CardMode::kProOnSb16 : CardMode::kPro;
    case Sb16Mono:
      return CardMode::kSb16Mono;
    case Sb16Stereo:
      return CardMode::kSb16Stereo;
    default:
      return CardMode::kSb;
  }
}

std::uint16_t CardBlockLength(CardMode mode) {
  const bool stereo =
      mode == CardMode::kPro || mode == CardMode::kProOnSb16 || mode == CardMode::kSb16Stereo;
  return static_cast<std::uint16_t>((stereo ? 2 : 1) * playback.framesPerTick - 1);
}

void DspWriteLength(std::uint16_t length) {
  DspWrite(static_cast<std::uint8_t>(length));
  DspWrite(static_cast<std::uint8_t>(length >> 8));
}

void ProgramCardDma(CardMode mode) {
  const std::uint16_t blockBytes = BlockBOffset();
  if (Is16BitMode(mode) && soundCard.highDma != 0) {
    ProgramDma16(soundBuffer.outputAreaAddress, static_cast<std::uint16_t>(blockBytes / 2));
  } else {
    ProgramDma8(soundBuffer.outputAreaAddress, blockBytes);
  }
}

bool CardOutputAvailable() {
  return soundCard.present;
}

void StartCardOutput(BlockPlayedHandler blockPlayed) {
  const CardMode mode = CurrentCardMode();
  playback.cardDevice = true;
  stopRequest = false;
  playback.stereoOutput =
      mode == CardMode::kPro || mode == CardMode::kProOnSb16 || mode == CardMode::kSb16Stereo;
  playback.sixteenBitOutput = Is16BitMode(mode);
  // An SB 16 plays an 8-bit stereo pair left side first, an SB Pro right side first.
  playback.swappedStereo = mode == CardMode::kProOnSb16;
  SetInterruptHandler(CardInterruptVector(), CardInterruptHandler(mode, blockPlayed));
  UnmaskCardIrq();

  const std::uint16_t length = CardBlockLength(mode);
  outputRegisterSaved = false;
  switch (mode) {
    case CardMode::kSb:
      // No rate yet: the first interrupt sets it.
      ProgramCardDma(mode);
      DspWrite(kSingleCycle8);
      DspWriteLength(length);
      break;
    case CardMode::kPro:
      SetStereoOutput();
      outputRegisterSaved = true;
      [[fallthrough]];
    case CardMode::kSb20:
      DspWrite(kBlockSize);
      DspWriteLength(length);
      ProgramCardDma(mode);
      DspWrite(kHighSpeed8);
      break;
    case CardMode::kSb20OnSb16:
    case CardMode::kProOnSb16:
      DspReset();
      DspCommand(kAutoInit8, mode == CardMode::kProOnSb16 ? kStereoUnsigned : kMonoUnsigned,
                 length);
      ProgramCardDma(mode);
      break;
    case CardMode::kSb16Mono:
    case CardMode::kSb16Stereo:
      DspReset();
      ProgramCardDma(mode);
      DspCommand(kAutoInit16, mode == CardMode::kSb16Stereo ? kStereoSigned : kMonoSigned, length);
      break;
  }
}

void StopCardOutput(bool restoreOutputRegister) {
  StopCard();
  MaskCardIrq();
  SetInterruptVector(CardInterruptVector(), playback.savedCardHandler);
  if (restoreOutputRegister && outputRegisterSaved) RestoreOutputRegister();
  outputRegisterSaved = false;
}

void ResetCardDsp() {
  DspReset();
}

void CardDirectOutput(std::uint8_t value) {
  // A DSP that stopped taking bytes would cost every frame two bounded waits.
  if (!soundCard.present || dspTimedOut) return;
  DspWrite(kDirectOutput);
  DspWrite(value);
}
