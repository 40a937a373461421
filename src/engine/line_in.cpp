/*
 * Records the card's input block after block into one small buffer for the displays. A start
 * claims the interrupt vector and arms the first block; from then on the interrupt handler drives
 * the work, marking each finished block ready and arming the next at the same address. The main
 * program and the handler meet in `lineInBlock` and `lineIn`: one flag hands over blocks, two more
 * settle a stop. The card kind chosen at the start must hold until the stop, since re-arming and
 * release both depend on it.
 */
#include "engine/line_in.h"

#include <cstring>

#include "engine/card_io.h"
#include "engine/card_modes.h"
#include "engine/playback.h"
#include "engine/pro_mixer.h"
#include "engine/sound_card.h"
#include "foundation/services.h"
#include "pc/program_interface.h"

bool lineInMode = false;
std::uint16_t lineInRate = 11000;
LineInBlock lineInBlock;
LineInState lineIn;

namespace {

constexpr std::uint8_t kInput8 = 0x24;
constexpr std::uint8_t kHighSpeedInput8 = 0x99;
constexpr std::uint8_t kInputRate = 0x42;
constexpr std::uint8_t kInputAutoInit8 = 0xCE;
constexpr std::uint8_t kSpeakerOn = 0xD1;
constexpr std::uint8_t kSpeakerOff = 0xD3;
constexpr std::uint8_t kSilence = 0x80;

constexpr std::uint16_t kDma8FlipFlop = 0x0C;
constexpr std::uint16_t kDma8Mode = 0x0B;
// Single transfer, address increment, no auto-initialise, device to memory.
constexpr std::uint8_t kModeSingleWrite = 0x44;
constexpr std::uint32_t kDmaPageBytes = 0x10000;

// One byte a frame: 11,000 Hz gives 220 frames, so 220 bytes in mono and 440 in stereo. Stereo
// blocks fit the 900-byte buffer up to 450 frames.
std::uint16_t MonoBytes() {
  return lineInBlock.frames;
}
std::uint16_t StereoBytes() {
  return static_cast<std::uint16_t>(2 * lineInBlock.frames);
}

// Runs inside the interrupt. The DMA channel is programmed before the card gets its command, so
// the first sample already has a destination. Lengths go to the card as bytes less one: 440
// becomes 439.
void Rearm() {
  switch (lineIn.kind) {
    case LineInKind::kMono:
      ProgramDmaInput(MonoBytes());
      DspWrite(kInput8);
      DspWriteLength(static_cast<std::uint16_t>(MonoBytes() - 1));
      return;
    case LineInKind::kPro:
      ProgramDmaInput(StereoBytes());
      // High-speed input takes its length from this earlier command, whereas the mono command is
      // followed by its length.
      DspWrite(kBlockSize);
      DspWriteLength(static_cast<std::uint16_t>(StereoBytes() - 1));
      DspWrite(kHighSpeedInput8);
      return;
    case LineInKind::kSb16:
      // Auto-initialised input carries on by itself after a block; the reset ends it before the
      // DMA channel is set up again.
      DspReset();
      ProgramDmaInput(StereoBytes());
      DspWrite(kInputAutoInit8);
      DspWrite(kStereoUnsigned);
      DspWriteLength(static_cast<std::uint16_t>(StereoBytes() - 1));
      return;
  }
}

void ServeInput() {
  // The value is dropped: the read itself clears the card's request.
  pc::In(soundCard.ReadStatusPort());
  lineInBlock.ready = true;
  if (lineIn.stopRequest) {
    // With no new block armed, the card is idle by the time StopLineIn sees this flag.
    lineIn.stopped = true;
  } else {
    Rearm();
  }
  AcknowledgeCardInterrupt();
}

// One handler per card kind, as the vector holds one address.
void MonoInputInterrupt() {
  ServeInput();
}
void ProInputInterrupt() {
  ServeInput();
}
void Sb16InputInterrupt() {
  ServeInput();
}

pc::InterruptHandler InputHandler(LineInKind kind) {
  switch (kind) {
    case LineInKind::kPro:
      return ProInputInterrupt;
    case LineInKind::kSb16:
      return Sb16InputInterrupt;
    default:
      return MonoInputInterrupt;
  }
}

// Twice the block in conventional memory, of which the half that stays inside one DMA page
// is used: the controller wraps inside its page and would write over other memory.
bool AllocateLineInBuffer() {
  // The buffer outlives a stop, so later starts reuse it.
  if (lineInBlock.samples != nullptr) return true;
  constexpr auto kParagraphs = static_cast<std::uint16_t>((2 * kLineInBufferBytes + 15) / 16);
  const std::uint16_t segment = AllocateConventional(kParagraphs);
  if (segment == 0) return false;
  std::uint32_t address = static_cast<std::uint32_t>(segment) << 4;
  // At address 1FE00h the first half would end at 20183h, in the next page, so the second half,
  // from 20184h, is taken. A boundary inside the first half always leaves the second clear of it.
  if (address / kDmaPageBytes != (address + kLineInBufferBytes - 1) / kDmaPageBytes) {
    address += kLineInBufferBytes;
  }
  lineInBlock.address = address;
  lineInBlock.samples = ConventionalPointer(address, kLineInBufferBytes);
  return lineInBlock.samples != nullptr;
}

// What both ends of a stop share: the card's line closed, its vector back, the mixer's output
// register back if this start saved it, the loudspeaker on again.
void ReleaseCard() {
  // Masked first, so that no card interrupt arrives while the vector changes hands.
  MaskCardIrq();
  SetInterruptVector(CardInterruptVector(), lineIn.savedVector);
  lineInMode = false;
  if (lineIn.outputRegisterSaved) RestoreOutputRegister();
  lineIn.outputRegisterSaved = false;
  if (lineIn.kind == LineInKind::kSb16) DspReset();
  DspWrite(kSpeakerOn);
}

}  // namespace

void InitLineIn() {
  lineInMode = false;
  lineInRate = 11000;
  lineInBlock = LineInBlock{};
  lineIn = LineInState{};
}

LineInKind CurrentLineInKind() {
  // The order decides when both flags are set: the SB 16 wins.
  if (soundCard.sb16Present) return LineInKind::kSb16;
  if (soundCard.proPresent) return LineInKind::kPro;
  return LineInKind::kMono;
}

// `rate` must not be zero, as the time constants divide by it.
void SetInputRate(std::uint16_t rate) {
  if (soundCard.sb16Present) {
    DspWrite(kInputRate);
    DspWrite(static_cast<std::uint8_t>(rate >> 8));
    DspWrite(static_cast<std::uint8_t>(rate));
    return;
  }
  DspWrite(kTimeConstant);
  if (soundCard.proPresent) {
    // At 11,000 Hz: 65536 - 11636 = 53900, or D28Ch, of which the card gets the high byte, D2h.
    const std::uint32_t setting = 65536 - 256'000'000u / (2u * rate);
    DspWrite(static_cast<std::uint8_t>(setting >> 8));
  } else {
    // At 11,000 Hz: 256 - 90 = 166.
    DspWrite(static_cast<std::uint8_t>(256 - 1'000'000u / rate));
  }
}

void ProgramDmaInput(std::uint16_t bytes) {
  const std::uint8_t c = soundCard.dmaChannel;
  const std::uint32_t p = lineInBlock.address;
  const std::uint16_t count = static_cast<std::uint16_t>(bytes - 1);
  // The channel stays masked until its last register is written, so no transfer can run on a
  // half-set address.
  pc::Out(kDma8Mask, static_cast<std::uint8_t>(c | kMaskOn));
  // Resets the byte order, so that the next write to a 16-bit register counts as its low byte.
  pc::Out(kDma8FlipFlop, 0);
  pc::Out(kDma8Mode, static_cast<std::uint8_t>(c | kModeSingleWrite));
  pc::Out(static_cast<std::uint16_t>(2 * c), static_cast<std::uint8_t>(p));
  pc::Out(static_cast<std::uint16_t>(2 * c), static_cast<std::uint8_t>(p >> 8));
  pc::Out(static_cast<std::uint16_t>(2 * c + 1), static_cast<std::uint8_t>(count));
  pc::Out(static_cast<std::uint16_t>(2 * c + 1), static_cast<std::uint8_t>(count >> 8));
  pc::Out(soundCard.dmaPagePort, static_cast<std::uint8_t>(p >> 16));
  pc::Out(kDma8Mask, c);
}

bool StartLineIn() {
  // A second start while running is refused; it would save this module's own handler as the vector
  // to restore.
  if (!soundCard.present || lineInMode || !AllocateLineInBuffer()) return false;
  lineIn.kind = CurrentLineInKind();
  lineInBlock.frames = static_cast<std::uint16_t>(lineInRate / 50);
  std::memset(lineInBlock.samples, kSilence, kLineInBufferBytes);
  // These flags, the kind and the frame count are set before the handler goes in, because it reads
  // them from its first call.
  lineInBlock.ready = false;
  lineIn.stopRequest = false;
  lineIn.stopped = false;
  lineIn.outputRegisterSaved = false;

  // The handler is in place before the line opens: a block end left pending by an earlier
  // transfer would otherwise reach whatever the vector held.
  lineIn.savedVector = GetInterruptVector(CardInterruptVector());
  SetInterruptHandler(CardInterruptVector(), InputHandler(lineIn.kind));
  UnmaskCardIrq();

  switch (lineIn.kind) {
    case LineInKind::kSb16:
      DspReset();
      lineInBlock.stereo = true;
      SetInputRate(lineInRate);
      ProgramDmaInput(StereoBytes());
      DspWrite(kInputAutoInit8);
      DspWrite(kStereoUnsigned);
      DspWriteLength(static_cast<std::uint16_t>(StereoBytes() - 1));
      break;
    case LineInKind::kPro:
      DspWrite(kSpeakerOff);
      WriteMixerRegister(kMixerInput, kInputLineIn);
      lineInBlock.stereo = true;
      SetInputRate(lineInRate);
      ProgramDmaInput(StereoBytes());
      SetStereoOutput();
      // Only this branch changes the output register, so only here is ReleaseCard told to restore
      // it.
      lineIn.outputRegisterSaved = true;
      DspWrite(kBlockSize);
      DspWriteLength(static_cast<std::uint16_t>(StereoBytes() - 1));
      DspWrite(kHighSpeedInput8);
      break;
    case LineInKind::kMono:
      DspWrite(kSpeakerOff);
      lineInBlock.stereo = false;
      SetInputRate(lineInRate);
      ProgramDmaInput(MonoBytes());
      DspWrite(kInput8);
      DspWriteLength(static_cast<std::uint16_t>(MonoBytes() - 1));
      break;
  }
  SetBlockGeometry(lineInBlock.frames);
  lineInMode = true;
  return true;
}

void StopLineIn() {
  if (!lineInMode) return;
  // Cleared before the request is raised: in the other order, an interrupt between the two lines
  // could have its answer erased.
  lineIn.stopped = false;
  lineIn.stopRequest = true;
  const std::uint32_t start = BiosTickCount();
  for (int halts = 0;
       !lineIn.stopped && BiosTickCount() - start < kStopWaitTicks && halts < kStopWaitHalts;
       ++halts) {
    pc::Halt();
  }
  lineIn.stopRequest = false;
  if (!lineIn.stopped) {
    // No block came: the card is silenced by force.
    dspTimedOut = true;
    DspReset();
    // Keeps the controller from writing to the buffer after the forced stop.
    pc::Out(kDma8Mask, static_cast<std::uint8_t>(soundCard.dmaChannel | kMaskOn));
  }
  ReleaseCard();
}

bool TakeLineInBlock() {
  const std::uint32_t start = BiosTickCount();
  for (int halts = 0;
       !lineInBlock.ready && BiosTickCount() - start < kBlockWaitTicks && halts < kBlockWaitHalts;
       ++halts) {
    pc::Halt();
  }
  if (!lineInBlock.ready) return false;
  // A flag, not a count: blocks that came since the last call are taken as one, the latest.
  lineInBlock.ready = false;
  return true;
}
