#pragma once

// The Sound Blaster side of the playback driver: the card's facts and what the driver asks of
// the card. The driver (playback.cpp) calls only what is declared here, so the card driver can
// live in files of its own.

#include <cstdint>

// The facts found at start-up by the card detection.
struct SoundCard {
  std::uint16_t basePort = 0x210;
  std::uint8_t irqLine = 0;  // 2, 3, 5, 7 or 10; 0 = unknown
  std::uint8_t dmaChannel = 1;
  std::uint16_t dmaPagePort = 0x83;
  std::uint8_t highDma = 1;  // 16-bit channel 4 + highDma; 0 = 16-bit data through dmaChannel
  std::uint16_t highDmaPagePort = 0x8B;
  struct {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
  } dspVersion;
  bool present = false;
  bool proPresent = false;
  bool sb16Present = false;
};

extern SoundCard soundCard;

// State the card's interrupt handlers share with the main program.
struct CardOutputState {
  bool stopRequest = false;
  bool stopAcknowledged = false;
  bool filterToggleRequest = false;  // raised by the mixer dialog's "Out Filter" switch
  std::uint8_t savedOutputRegister = 0;
};

extern CardOutputState cardOutput;

// Whether the card devices can be driven at all: false while this program has no card driver.
// The driver then plays a chosen card device on the PC speaker instead.
bool CardOutputAvailable();
// Starts the current card device (the rate is computed, `reprogramCard` set): sets `cardDevice`
// and the output format switches (`stereoOutput`, `sixteenBitOutput`, and `swappedStereo` for
// `SoundBlasterPro` on an SB 16), installs the card's handler and unmasks its line. The handler
// re-arms the card and enters BlockHandler, which acknowledges through AcknowledgeCardInterrupt.
void StartCardOutput();
// Stops the card with its handshake, masks its line and puts the saved handler back; with
// `restoreOutputRegister` the mixer's output register gets its saved value back too.
void StopCardOutput(bool restoreOutputRegister);
// Resets the DSP of an SB 16 before a device starts.
void ResetCardDsp();
// One byte through the DSP's direct output (command 10h): the card half of `SbPlusLptDac`.
void CardDirectOutput(std::uint8_t value);
// Acknowledges the card's interrupt at the interrupt controllers.
void AcknowledgeCardInterrupt();
// The interrupt vector of the card's line (0 when the line is unknown).
std::uint8_t CardIrqVector();
