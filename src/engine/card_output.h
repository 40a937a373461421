#pragma once

// What the playback driver asks of the card devices. The driver (playback.cpp) calls only what
// is declared here, so the card devices' start sequences and handlers live in files of their own.

#include <cstdint>

#include "engine/playback_state.h"

// Whether the card devices can be driven at all; the driver plays a chosen card device on the
// PC speaker otherwise.
bool CardOutputAvailable();
// Starts the current card device (the rate is computed, `reprogramCard` set): sets `cardDevice`
// and the output format switches, installs the card's handler and unmasks its line. The handler
// re-arms the card and enters `blockPlayed` (the driver's block handler), which acknowledges
// through AcknowledgeCardInterrupt.
void StartCardOutput(BlockPlayedHandler blockPlayed);
// Stops the card with its handshake, masks its line and puts the saved handler back; with
// `restoreOutputRegister` the mixer's output register gets its saved value back too.
void StopCardOutput(bool restoreOutputRegister);
// Resets the DSP of an SB 16 before a device starts.
void ResetCardDsp();
// One byte through the DSP's direct output (command 10h): the card half of `SbPlusLptDac`.
void CardDirectOutput(std::uint8_t value);
