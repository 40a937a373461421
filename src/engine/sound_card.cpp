/*
 * Drives a Sound Blaster and the PC's DMA and interrupt controllers through port reads and writes.
 * Ports, channels and line come from the shared `soundCard`, so detection must have filled it
 * before the card is programmed. Waits on the DSP are bounded polls that leave `dspTimedOut` set
 * when they fail. Stopping is a handshake with the interrupt handler through `stopRequest` and
 * `stopAcknowledged`, with a DSP reset and masked DMA channels as the fallback.
 */
#include "engine/sound_card.h"

#include "engine/card_io.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"

SoundCard soundCard;
bool stopRequest = false;
bool stopAcknowledged = false;
bool filterToggleRequest = false;
std::uint8_t savedOutputRegister = 0;
bool dspTimedOut = false;

namespace {

constexpr std::uint8_t kReadyBit = 0x80;
constexpr std::uint8_t kDspResetAnswer = 0xAA;
constexpr int kResetAttempts = 100;
constexpr int kResetPulseReads = 11;
constexpr int kMixerDelayReads = 3;

// DMA controller ports.
constexpr std::uint16_t kDma8Mode = 0x0B;
constexpr std::uint16_t kDma8FlipFlop = 0x0C;
constexpr std::uint16_t kDma16Mode = 0xD6;
constexpr std::uint16_t kDma16FlipFlop = 0xD8;
// Single transfer, address increment, auto-initialise, memory to device.
constexpr std::uint8_t kModeAutoInitRead = 0x58;

// Interrupt controllers.
constexpr std::uint8_t kCascadeBit = 0x04;
constexpr std::uint8_t kLine9Bit = 0x02;
constexpr std::uint8_t kLine10Bit = 0x04;

constexpr std::uint8_t kOutputRegister = 0x0E;
constexpr std::uint8_t kFilterBypass = 0x20;

// Polls `port` until bit 7 equals `set`; false when the bound ran out.
bool WaitForStatus(std::uint16_t port, bool set, int polls) {
  for (int i = 0; i < polls; ++i) {
    if (((pc::In(port) & kReadyBit) != 0) == set) return true;
  }
  // Callers need this flag: DspWrite returns nothing, and a 0 from DspRead may also be a real
  // byte.
  dspTimedOut = true;
  return false;
}

// The DMA controller takes 16-bit values through an 8-bit port, low byte first. Its flip-flop
// selects the half, so it must be cleared before the first call.
void Write8(std::uint16_t port, std::uint16_t value) {
  pc::Out(port, static_cast<std::uint8_t>(value & 0xFF));
  pc::Out(port, static_cast<std::uint8_t>(value >> 8));
}

// Read-modify-write of a mask register, interrupts off meanwhile.
void ChangeMask(std::uint16_t port, std::uint8_t set, std::uint8_t clear) {
  // Remembered so that a call made with interrupts already off does not turn them on.
  const bool enabled = pc::InterruptsEnabled();
  pc::Cli();
  pc::Out(port, static_cast<std::uint8_t>((pc::In(port) | set) & ~clear));
  if (enabled) pc::Sti();
}

void MixerDelay() {
  for (int i = 0; i < kMixerDelayReads; ++i) pc::In(soundCard.MixerAddressPort());
}

}  // namespace

void InitSoundCard() {
  soundCard = SoundCard{};
  stopRequest = false;
  stopAcknowledged = false;
  filterToggleRequest = false;
  savedOutputRegister = 0;
  dspTimedOut = false;
}

void DspWrite(std::uint8_t value) {
  if (WaitForStatus(soundCard.WritePort(), false, kDspWritePolls)) {
    pc::Out(soundCard.WritePort(), value);
  }
}

std::uint8_t DspRead() {
  if (!WaitForStatus(soundCard.ReadStatusPort(), true, kDspReadPolls)) return 0;
  return pc::In(soundCard.ReadDataPort());
}

bool DspReset() {
  pc::Out(soundCard.ResetPort(), 1);
  // The reads only pass time, about a microsecond each on the ISA bus, to hold the reset line up
  // long enough for the DSP to notice.
  for (int i = 0; i < kResetPulseReads; ++i) pc::In(soundCard.ResetPort());
  pc::Out(soundCard.ResetPort(), 0);
  for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
    if (!WaitForStatus(soundCard.ReadStatusPort(), true, kDspReadPolls)) return false;
    if (pc::In(soundCard.ReadDataPort()) == kDspResetAnswer) return true;
  }
  return false;
}

void ProgramDma8(std::uint32_t physicalAddress, std::uint16_t blockBytes) {
  const std::uint8_t c = soundCard.dmaChannel;
  // The channel stays masked until its registers are complete, so no transfer starts from a
  // half-written address; writing the bare channel number at the end opens it.
  pc::Out(kDma8Mask, static_cast<std::uint8_t>(c | kMaskOn));
  pc::Out(kDma8FlipFlop, 0);
  pc::Out(kDma8Mode, static_cast<std::uint8_t>(c | kModeAutoInitRead));
  Write8(static_cast<std::uint16_t>(2 * c), static_cast<std::uint16_t>(physicalAddress & 0xFFFF));
  // The controller counts transfers minus one: two blocks of 400 bytes give 799.
  Write8(static_cast<std::uint16_t>(2 * c + 1), static_cast<std::uint16_t>(2 * blockBytes - 1));
  // The page does not advance with the address, so both blocks must lie within one 64 KB page.
  pc::Out(soundCard.dmaPagePort, static_cast<std::uint8_t>(physicalAddress >> 16));
  pc::Out(kDma8Mask, c);
}

void ProgramDma16(std::uint32_t physicalAddress, std::uint16_t blockWords) {
  const std::uint8_t h = soundCard.highDma;
  // This controller addresses words, so the page register covers 128 KB and its lowest bit is
  // unused. Address 0x33000 is word 0x19800: 0x9800 goes to the address port and 2 to the page.
  // `highDma` must be 1 to 3 here, since 0 would select channel 4, the cascade.
  const std::uint32_t words = physicalAddress / 2;
  pc::Out(kDma16Mask, static_cast<std::uint8_t>(h | kMaskOn));
  pc::Out(kDma16FlipFlop, 0);
  pc::Out(kDma16Mode, static_cast<std::uint8_t>(h | kModeAutoInitRead));
  Write8(static_cast<std::uint16_t>(0xC0 + 4 * h), static_cast<std::uint16_t>(words & 0xFFFF));
  Write8(static_cast<std::uint16_t>(0xC2 + 4 * h), static_cast<std::uint16_t>(2 * blockWords - 1));
  pc::Out(soundCard.highDmaPagePort, static_cast<std::uint8_t>((physicalAddress / 131072) * 2));
  pc::Out(kDma16Mask, h);
}

void UnmaskCardIrq() {
  const std::uint8_t line = soundCard.irqLine;
  if (line == 10) {
    ChangeMask(kSlaveMask, 0, kLine10Bit);
    ChangeMask(kMasterMask, 0, kCascadeBit);
  } else if (line == 2) {
    ChangeMask(kMasterMask, 0, kCascadeBit);
    ChangeMask(kSlaveMask, 0, kLine9Bit);
  } else if (line != 0 && line < 8) {
    ChangeMask(kMasterMask, 0, static_cast<std::uint8_t>(1u << line));
  }
}

void MaskCardIrq() {
  const std::uint8_t line = soundCard.irqLine;
  if (line == 10) {
    ChangeMask(kSlaveMask, kLine10Bit, 0);
  } else if (line == 2) {
    ChangeMask(kSlaveMask, kLine9Bit, 0);
  } else if (line != 0 && line < 8) {
    ChangeMask(kMasterMask, static_cast<std::uint8_t>(1u << line), 0);
  }
}

void AcknowledgeCardInterrupt() {
  if (soundCard.irqLine == 10) pc::Out(kSlaveCommand, kEndOfInterrupt);
  pc::Out(kMasterCommand, kEndOfInterrupt);
}

std::uint8_t CardInterruptVector() {
  return soundCard.irqLine == 10 ? 0x72 : static_cast<std::uint8_t>(8 + soundCard.irqLine);
}

std::uint8_t ReadMixerRegister(std::uint8_t index) {
  pc::Out(soundCard.MixerAddressPort(), index);
  MixerDelay();
  return pc::In(soundCard.MixerDataPort());
}

void WriteMixerRegister(std::uint8_t index, std::uint8_t value) {
  pc::Out(soundCard.MixerAddressPort(), index);
  MixerDelay();
  pc::Out(soundCard.MixerDataPort(), value);
}

void SetStereoOutput() {
  // A second call without RestoreOutputRegister between would save the value written below and
  // lose the card's original one.
  savedOutputRegister = ReadMixerRegister(kOutputRegister);
  WriteMixerRegister(kOutputRegister, settings.outFilter != 0 ? 0x02 : 0x22);
}

void RestoreOutputRegister() {
  WriteMixerRegister(kOutputRegister, savedOutputRegister);
}

void ApplyOutputFilter() {
  // The switch's state, not a flip: two changes between interrupts, or a request left over from
  // an earlier device, would otherwise leave the card's filter opposite to the check box.
  const std::uint8_t value = ReadMixerRegister(kOutputRegister);
  WriteMixerRegister(kOutputRegister, settings.outFilter != 0
                                          ? static_cast<std::uint8_t>(value & ~kFilterBypass)
                                          : static_cast<std::uint8_t>(value | kFilterBypass));
}

void StopCard() {
  // Cleared before the request goes up; the other way round, an answer arriving between the two
  // lines would be wiped.
  stopAcknowledged = false;
  stopRequest = true;
  const std::uint32_t start = BiosTickCount();
  for (int halts = 0;
       !stopAcknowledged && BiosTickCount() - start < kStopWaitTicks && halts < kStopWaitHalts;
       ++halts) {
    // Any interrupt ends the halt, the timer's included, so the loop checks the flag again each
    // time.
    pc::Halt();
  }
  if (stopAcknowledged) return;
  // The handler never came: silence the card ourselves.
  stopRequest = false;
  dspTimedOut = true;
  DspReset();
  pc::Out(kDma8Mask, static_cast<std::uint8_t>(soundCard.dmaChannel | kMaskOn));
  // With `highDma` at 0, 16-bit sound uses the 8-bit channel, which is already masked above.
  if (soundCard.sb16Present && soundCard.highDma != 0) {
    pc::Out(kDma16Mask, static_cast<std::uint8_t>(soundCard.highDma | kMaskOn));
  }
}
