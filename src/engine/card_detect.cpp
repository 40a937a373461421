/*
 * Finds a Sound Blaster by resetting a DSP at one candidate base after another, then provoking
 * interrupts and watching which line and which DMA channel deliver them. DetectSoundCard runs the
 * steps in a fixed order, since each builds on what is already in the global soundCard: the base
 * gives the ports, the line serves the DMA tests' handler, the 8-bit channel is the first
 * candidate of the 16-bit test. The probe handlers report through soundCard.irqLine and
 * dmaProbeSeen, which the waiting loops check between halts. Vectors taken over for a test are put
 * back when it ends.
 */
#include "engine/card_detect.h"

#include <algorithm>
#include <array>

#include "engine/card_io.h"
#include "engine/sound_card.h"
#include "foundation/resident.h"
#include "foundation/services.h"
#include "pc/program_interface.h"

namespace {

constexpr std::uint16_t kFirstBase = 0x210;
constexpr std::uint16_t kLastBase = 0x260;
constexpr int kResetPolls = 100;
constexpr std::uint8_t kMixerMaster = 0x22;
constexpr std::uint8_t kMixerProbe = 0xF2;

// The lines a card may use and their vectors.
constexpr std::array<std::uint8_t, 5> kProbeVectors = {0x0A, 0x0B, 0x0D, 0x0F, 0x72};

// Single transfer, address increment, no auto-initialise, memory to device.
constexpr std::uint8_t kModeSingleRead = 0x48;

// Set by DmaProbe inside the interrupt; TryDma8 and TryDma16 clear it before arming, so a hit on
// an earlier channel cannot count for the next.
bool dmaProbeSeen = false;
std::uint16_t probeAcknowledgePort = 0;

// The DMA tests make the card play what their channel points at. Left where it was, that is
// whatever lies there (the interrupt table at power-on), a full-scale click at every start;
// so the channels point at silence in the tests' formats (both unsigned): two bytes of 80h,
// then the word 8000h. No room for it: the channels stay where they are.
constexpr std::uint32_t kSilence8Offset = 0;
// Must stay even: the 16-bit channels address words, and TryDma16 halves the address.
constexpr std::uint32_t kSilence16Offset = 2;
constexpr std::array<std::uint8_t, 4> kProbeSilence = {0x80, 0x80, 0x00, 0x80};
std::uint16_t silenceSegment = 0;

// Segment to linear address: segment 2345h with offset 2 gives 23452h.
std::uint32_t SilenceAddress(std::uint32_t offset) {
  return (static_cast<std::uint32_t>(silenceSegment) << 4) + offset;
}

void PlaceProbeSilence() {
  silenceSegment = AllocateConventional(1);
  if (silenceSegment == 0) return;
  std::uint8_t* bytes = ConventionalPointer(SilenceAddress(0), kProbeSilence.size());
  std::copy(kProbeSilence.begin(), kProbeSilence.end(), bytes);
}

// The segment returns to zero, so a second call does nothing and later arming leaves the address
// registers alone.
void FreeProbeSilence() {
  if (silenceSegment != 0) FreeConventional(silenceSegment);
  silenceSegment = 0;
}

// The DMA controllers take a 16-bit value as two writes to one port, low byte first; callers reset
// the byte pointer (port 0Ch or D8h) beforehand.
void OutWord(std::uint16_t port, std::uint32_t value) {
  pc::Out(port, static_cast<std::uint8_t>(value));
  pc::Out(port, static_cast<std::uint8_t>(value >> 8));
}

void AcknowledgeControllers(std::uint8_t line) {
  if (line == 10) pc::Out(kSlaveCommand, kEndOfInterrupt);
  pc::Out(kMasterCommand, kEndOfInterrupt);
}

// A handler gets no argument saying which line fired, so each vector has its own instance carrying
// the number. Reading the status port drops the card's request.
template <std::uint8_t Line>
void LineProbe() {
  soundCard.irqLine = Line;
  AcknowledgeControllers(Line);
  pc::In(soundCard.ReadStatusPort());
}

// The port is a variable because 8-bit and 16-bit transfers are acknowledged at different ones;
// FindDma8 and FindDma16 set it before installing this handler.
void DmaProbe() {
  dmaProbeSeen = true;
  AcknowledgeControllers(soundCard.irqLine);
  pc::In(probeAcknowledgePort);
}

// Step 1 of the scan at the current base: the reset pulse spans one interrupt.
bool ResetAnswers() {
  pc::Out(soundCard.ResetPort(), 1);
  pc::Halt();
  pc::Out(soundCard.ResetPort(), 0);
  for (int i = 0; i < kResetPolls; ++i) {
    // The data port is read only when bit 7 of the status says a byte is waiting; AAh is the DSP's
    // answer to a reset.
    if ((pc::In(soundCard.ReadStatusPort()) & 0x80) != 0 &&
        pc::In(soundCard.ReadDataPort()) == 0xAA) {
      return true;
    }
  }
  return false;
}

// An SB Pro's master volume keeps what is written, up to its unused bits.
bool MixerAnswers() {
  const std::uint8_t saved = ReadMixerRegister(kMixerMaster);
  WriteMixerRegister(kMixerMaster, kMixerProbe);
  const std::uint8_t back = ReadMixerRegister(kMixerMaster);
  WriteMixerRegister(kMixerMaster, saved);
  return back == 0xF2 || back == 0xF3;
}

void FindIrqLine() {
  const std::uint8_t masterMask = pc::In(kMasterMask);
  const std::uint8_t slaveMask = pc::In(kSlaveMask);
  std::array<pc::FarPtr, kProbeVectors.size()> saved{};
  for (std::size_t i = 0; i < kProbeVectors.size(); ++i) {
    saved[i] = GetInterruptVector(kProbeVectors[i]);
  }
  // The handlers go in before the masks open, so a request on these lines meets a probe and not
  // whatever its vector held.
  SetInterruptHandler(0x0A, LineProbe<2>);
  SetInterruptHandler(0x0B, LineProbe<3>);
  SetInterruptHandler(0x0D, LineProbe<5>);
  SetInterruptHandler(0x0F, LineProbe<7>);
  SetInterruptHandler(0x72, LineProbe<10>);

  soundCard.irqLine = 0;
  DspWrite(0x40);
  DspWrite(0xCE);
  pc::Out(kMasterMask, masterMask & 0x53);
  pc::Out(kSlaveMask, slaveMask & 0xFB);
  DspWrite(0x80);
  DspWrite(0x00);
  DspWrite(0x00);
  const std::uint32_t start = BiosTickCount();
  for (int halts = 0;
       soundCard.irqLine == 0 && BiosTickCount() - start < kIrqWaitTicks && halts < kIrqWaitHalts;
       ++halts) {
    pc::Halt();
  }

  for (std::size_t i = 0; i < kProbeVectors.size(); ++i) {
    SetInterruptVector(kProbeVectors[i], saved[i]);
  }
  pc::Out(kMasterMask, masterMask);
  pc::Out(kSlaveMask, slaveMask);
}

void WaitForDmaProbe() {
  for (int i = 0; i < kDmaTestInterrupts && !dmaProbeSeen; ++i) pc::Halt();
}

// Arms 8-bit channel c for two bytes at the silence's `offset`.
void ArmDma8(std::uint8_t c, std::uint32_t offset) {
  constexpr std::uint16_t kPages[] = {0x87, 0x83, 0x81, 0x82};
  // The channel is masked while its registers change; port 0Ch then makes the next register write
  // count as a low byte.
  pc::Out(0x0A, static_cast<std::uint8_t>(c | 4));
  pc::Out(0x0C, 0);
  pc::Out(0x0B, static_cast<std::uint8_t>(c | kModeSingleRead));
  const std::uint32_t address = SilenceAddress(offset);
  if (silenceSegment != 0) OutWord(static_cast<std::uint16_t>(2 * c), address & 0xFFFF);
  // The controller counts transfers minus one, so 1 means two bytes.
  OutWord(static_cast<std::uint16_t>(2 * c + 1), 1);
  if (silenceSegment != 0) pc::Out(kPages[c], static_cast<std::uint8_t>(address >> 16));
  pc::Out(0x0A, c);
}

bool TryDma8(std::uint8_t c, std::uint32_t offset) {
  dmaProbeSeen = false;
  ArmDma8(c, offset);
  WaitForDmaProbe();
  pc::Out(0x0A, static_cast<std::uint8_t>(c | 4));
  return dmaProbeSeen;
}

// 16-bit channel 4 + h for one word of the silence.
bool TryDma16(std::uint8_t h) {
  constexpr std::uint16_t kPages[] = {0x8B, 0x89, 0x8A};
  dmaProbeSeen = false;
  pc::Out(0xD4, static_cast<std::uint8_t>(h | 4));
  pc::Out(0xD8, 0);
  pc::Out(0xD6, static_cast<std::uint8_t>(h | kModeSingleRead));
  const std::uint32_t address = SilenceAddress(kSilence16Offset);
  // For 23452h the address register gets 1A29h, a word address within a 128 KiB page, and the page
  // register gets 2.
  if (silenceSegment != 0)
    OutWord(static_cast<std::uint16_t>(0xC0 + 4 * h), (address / 2) & 0xFFFF);
  OutWord(static_cast<std::uint16_t>(0xC2 + 4 * h), 0);
  if (silenceSegment != 0) pc::Out(kPages[h - 1], static_cast<std::uint8_t>(address / 131072 * 2));
  pc::Out(0xD4, h);
  WaitForDmaProbe();
  pc::Out(0xD4, static_cast<std::uint8_t>(h | 4));
  return dmaProbeSeen;
}

void FindDma8() {
  const std::uint8_t vector = CardInterruptVector();
  const pc::FarPtr saved = GetInterruptVector(vector);
  probeAcknowledgePort = soundCard.ReadStatusPort();
  SetInterruptHandler(vector, DmaProbe);
  UnmaskCardIrq();
  DspWrite(0x40);
  DspWrite(0xCE);
  DspWrite(0x14);
  DspWrite(0x00);
  DspWrite(0x00);
  int found = -1;
  // The DSP got its transfer command once, above. Its request stays pending until a channel that
  // reaches the card is armed, so the loop only opens one candidate after another.
  for (const std::uint8_t c : {0, 1, 3}) {
    if (TryDma8(c, kSilence8Offset)) {
      found = c;
      break;
    }
  }
  MaskCardIrq();
  SetInterruptVector(vector, saved);
  if (found < 0) {
    FreeProbeSilence();
    WriteLine(kDma8Error);
    RestoreResidentVector();
    EndProgram(0);
  }
  soundCard.dmaChannel = static_cast<std::uint8_t>(found);
  soundCard.dmaPagePort = found == 0 ? 0x87 : found == 1 ? 0x83 : 0x82;
}

void FindDma16() {
  const std::uint8_t vector = CardInterruptVector();
  const pc::FarPtr saved = GetInterruptVector(vector);
  probeAcknowledgePort = soundCard.Acknowledge16Port();
  SetInterruptHandler(vector, DmaProbe);
  UnmaskCardIrq();
  // Zero means that 16-bit sound goes through the 8-bit channel, which is tried first;
  // ProgramCardDma reads the field the same way.
  soundCard.highDma = 0;
  DspWrite(0x42);
  DspWrite(0xAC);
  DspWrite(0x44);
  DspWrite(0xB6);
  DspWrite(0x00);
  DspWrite(0x00);
  DspWrite(0x00);
  bool found = TryDma8(soundCard.dmaChannel, kSilence16Offset);
  for (std::uint8_t h = 1; !found && h <= 3; ++h) {
    if (TryDma16(h)) {
      soundCard.highDma = h;
      found = true;
    }
  }
  MaskCardIrq();
  SetInterruptVector(vector, saved);
  probeAcknowledgePort = soundCard.ReadStatusPort();
  // With no channel for 16-bit transfers the card counts as an older one from here on:
  // CurrentCardMode and DeviceAllowed both go by this flag.
  if (!found) soundCard.sb16Present = false;
  if (soundCard.highDma != 0) {
    constexpr std::uint8_t kPages[] = {0x8B, 0x89, 0x8A};
    soundCard.highDmaPagePort = kPages[soundCard.highDma - 1];
  }
  if (soundCard.sb16Present) DspReset();
}

}  // namespace

bool DetectSoundCard() {
  soundCard = SoundCard{};
  bool answered = false;
  // The loop variable is the field itself, because ResetAnswers takes its ports from it; the base
  // that answers simply stays.
  for (soundCard.basePort = kFirstBase; soundCard.basePort <= kLastBase;
       soundCard.basePort += 0x10) {
    if (ResetAnswers()) {
      answered = true;
      break;
    }
  }
  if (!answered) return false;

  soundCard.present = true;
  soundCard.proPresent = MixerAnswers();
  FindIrqLine();
  if (soundCard.irqLine == 0) {
    // No interrupt came: nothing the program plays through the card would work.
    soundCard.present = false;
    soundCard.proPresent = false;
    return false;
  }
  DspWrite(0xE1);
  soundCard.dspVersion.major = DspRead();
  soundCard.dspVersion.minor = DspRead();
  soundCard.sb16Present = soundCard.dspVersion.major >= 4;
  DspWrite(0xD1);
  // Channel 1 is the value for cards without the Pro mixer, where FindDma8 does not run.
  soundCard.dmaChannel = 1;
  soundCard.dmaPagePort = 0x83;
  PlaceProbeSilence();
  if (soundCard.proPresent) FindDma8();
  soundCard.highDma = 1;
  soundCard.highDmaPagePort = 0x8B;
  if (soundCard.sb16Present) FindDma16();
  FreeProbeSilence();
  return true;
}
