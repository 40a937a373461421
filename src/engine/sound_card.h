#pragma once

// The Sound Blaster as the engine drives it: the facts detection found, the DSP's ports, the
// DMA controllers, the interrupt controllers' masks and the mixer's output register.

#include <cstdint>

struct DspVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// What detection found (card_detect.h). The values before the probe are these defaults.
struct SoundCard {
  std::uint16_t basePort = 0x210;
  std::uint8_t irqLine = 0;             // 2, 3, 5, 7 or 10; 0 if unknown
  std::uint8_t dmaChannel = 1;          // 8-bit channel 0, 1 or 3
  std::uint8_t dmaPagePort = 0x83;      // its page register
  std::uint8_t highDma = 1;             // 1..3: 16-bit channel 5..7; 0: through dmaChannel
  std::uint8_t highDmaPagePort = 0x8B;  // its page register
  DspVersion dspVersion;
  bool present = false;
  bool proPresent = false;
  bool sb16Present = false;

  std::uint16_t MixerAddressPort() const { return basePort + 0x4; }
  std::uint16_t MixerDataPort() const { return basePort + 0x5; }
  std::uint16_t ResetPort() const { return basePort + 0x6; }
  std::uint16_t ReadDataPort() const { return basePort + 0xA; }
  std::uint16_t WritePort() const { return basePort + 0xC; }       // commands; write status
  std::uint16_t ReadStatusPort() const { return basePort + 0xE; }  // also the 8-bit acknowledge
  std::uint16_t Acknowledge16Port() const { return basePort + 0xF; }
};

extern SoundCard soundCard;

// The card devices' handshakes with their interrupt handler.
extern bool stopRequest;
extern bool stopAcknowledged;
// Raised by the "Out Filter" switch; a stereo or SB 16 device's handler applies it.
extern bool filterToggleRequest;
// Mixer register 0Eh as SetStereoOutput found it.
extern std::uint8_t savedOutputRegister;

// A card that stops answering must not hang the program: every wait on it is bounded.
// The DSP takes a byte within microseconds, except while a high-speed block plays (at most a
// fiftieth of a second): 65,536 polls of its status are 65 ms on the ISA bus.
constexpr int kDspWritePolls = 65'536;
// A reply (a version byte, the reset's AAh) comes within 100 µs: 4,096 polls are 40 times that.
constexpr int kDspReadPolls = 4'096;
// The stop handshake waits for the next block interrupt, at most a fiftieth of a second away:
// four timer ticks (at least 165 ms) are eight blocks. With interrupts off no tick counts: the
// number of halts is bounded too.
constexpr std::uint32_t kStopWaitTicks = 4;
constexpr int kStopWaitHalts = 256;
// Set when a bounded wait ran out (the byte was not written, or the read answered 0); it stays
// set until someone clears it.
extern bool dspTimedOut;

// Start-up: the values before the probe, the handshake flags cleared.
void InitSoundCard();

// Waits until the DSP takes a byte (bit 7 of base + 0Ch clear), then writes it there.
void DspWrite(std::uint8_t value);
// Waits until the DSP has a byte (bit 7 of base + 0Eh set), then reads it from base + 0Ah.
// Answers 0 when the wait runs out.
std::uint8_t DspRead();
// Resets the DSP and waits for its AAh; true when it came. Gives up after 100 other bytes, or
// at once when no byte comes at all.
bool DspReset();

// Arms the 8-bit channel to feed the card from `physicalAddress` for two blocks, auto-
// initialised, memory to device.
void ProgramDma8(std::uint32_t physicalAddress, std::uint16_t blockBytes);
// The same on the 16-bit channel 4 + `highDma`, counting words.
void ProgramDma16(std::uint32_t physicalAddress, std::uint16_t blockWords);

// The card's line at the interrupt controllers, with interrupts disabled meanwhile. Line 10
// sits behind the cascade (line 2 of the first controller): unmasking it opens the cascade
// too, masking it leaves the cascade alone. A card on "IRQ 2" of an AT drives line 9 behind the
// cascade: it is opened and closed there, the cascade likewise left alone.
void UnmaskCardIrq();
void MaskCardIrq();
// End of interrupt for the card's line: the second controller first for line 10.
void AcknowledgeCardInterrupt();
std::uint8_t CardInterruptVector();

// Mixer registers: the index to base + 4, a short delay, the value at base + 5.
std::uint8_t ReadMixerRegister(std::uint8_t index);
void WriteMixerRegister(std::uint8_t index, std::uint8_t value);

// Mixer register 0Eh: saved, then stereo with the filter as the "Out Filter" switch says.
void SetStereoOutput();
void RestoreOutputRegister();
// The filter bit as the "Out Filter" switch says, the other bits kept.
void ApplyOutputFilter();

// Asks the playing card device's handler to stop at its next interrupt and waits for it. If
// no interrupt comes within kStopWaitTicks, the card is silenced by force: the DSP is reset
// and its DMA channels masked, and the request is withdrawn.
void StopCard();
