#pragma once

#include <array>
#include <cstdint>

#include "engine/sequencer_state.h"

// A device runs and its block handler is active (published by the playback driver).
extern bool playing;

struct SongPositionValues {
  std::uint8_t order = 0;
  std::uint8_t songLength = 0;
  std::uint8_t pattern = 0;
  std::uint8_t patternCount = 0;
  std::uint8_t row = 0;  // the row fetched next
};

// Start-up: the state of a program that has not played anything yet.
void InitSequencer();
// Prepares a start of the loaded song from its first position.
void ResetSequencer();
// One tick; the driver calls it each time the frames of a tick have been mixed.
void SequencerTick();
// The tempo the ticks follow: the song's when its tempo commands act (`tempoTiming`), else 125.
std::uint8_t CurrentTempo();
void AdvanceOrder();
// The transport commands; each does nothing unless a song is playing.
void JumpNextOrder();
void JumpPreviousOrder();
// After `stepConstant` changed.
void RecomputeSteps();
SongPositionValues SongPosition();

// The flow-control commands, run from the effect dispatch: they change where the song goes.
void PositionJump(Voice& voice);
void PatternBreak(Voice& voice);
void SetSpeed(Voice& voice);
