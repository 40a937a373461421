#pragma once

// The per-channel routines of the effect commands, run from the sequencer's dispatch. Each works
// on one voice and reads the sequencer state; the pattern loop and delay also set where the song
// goes, and the invert loop touches the bytes of the voice's sample.

#include <array>
#include <cstdint>

#include "engine/sequencer_state.h"

extern const std::array<std::uint8_t, 32> VibratoTable;
extern const std::array<std::uint8_t, 16> InvertLoopTable;

// Every tick, before the channel's command.
void InvertLoopStep(Voice& voice);

// Other ticks.
void Arpeggio(Voice& voice);
void PortamentoUp(Voice& voice, std::uint8_t amount);
void PortamentoDown(Voice& voice, std::uint8_t amount);
void TonePortamento(Voice& voice);  // command 3: takes a new speed from the parameter
void TonePortamentoSlide(Voice& voice);
void Vibrato(Voice& voice);  // command 4: takes speed and depth from the parameter
void VibratoStep(Voice& voice);
void Tremolo(Voice& voice);
void VolumeSlide(Voice& voice, std::uint8_t upDown);

// First tick.
void SampleOffset(Voice& voice);
void SetVolume(Voice& voice);

// Command 14, on every tick; each sub-command decides by the tick index whether it acts.
void ExtendedCommand(Voice& voice);
// Its two that change where the song goes, on the row's first tick: the loop back to a row
// of the pattern (E6x) and the row held for more ticks (EEx).
void PatternLoop(Voice& voice);
void PatternDelay(Voice& voice);
