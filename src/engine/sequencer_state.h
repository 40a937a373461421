#pragma once

// The playing state of the four channels and where the song stands: the records the sequencer,
// the effect commands and the mixer share.

#include <array>
#include <cstdint>

// The playing state of one channel. The mixer reads `step`, `position`, `positionFraction`,
// `end`, `loopStart`, `loopEnd`, `volume` and the sample data.
struct Voice {
  std::uint16_t step = 0;        // 8.8 fixed point: sample bytes per output frame
  std::uint8_t sampleIndex = 0;  // sample number of the row's cell - 1, 255 = none
  std::uint16_t period = 0;
  std::uint8_t command = 0;
  std::uint8_t parameter = 0;
  std::uint16_t loopStart = 0;
  std::uint16_t loopEnd = 0;  // 0 = no loop
  std::uint16_t end = 0;      // sample length, or loop end when it loops
  std::uint8_t volume = 0;    // what the mixer uses, 0..64
  std::uint8_t positionFraction = 0;
  std::uint16_t position = 0;
  std::uint8_t* sampleData = nullptr;  // none: the channel is silent
  std::uint16_t portaTarget = 0;       // 0 = no slide pending
  std::uint8_t portaRising = 0;
  std::uint8_t finetune = 0;
  std::uint8_t vibratoPosition = 0;
  std::uint8_t vibratoCommand = 0;  // speed in the high nibble, depth in the low one
  std::uint8_t tremoloPosition = 0;
  std::uint8_t tremoloCommand = 0;
  std::uint8_t waveControl = 0;
  std::uint8_t glissandoInvert = 0;  // glissando in the low nibble, invert-loop speed in the high
  std::uint8_t baseVolume = 0;
  std::uint8_t offsetMemory = 0;
  std::uint8_t loopCount = 0;
  std::uint16_t loopRow = 0;  // a full row position: pattern and row
  std::uint8_t invertAccumulator = 0;
  std::uint16_t invertPosition = 0;
  std::uint8_t portaSpeed = 0;
  // Bytes held by `sampleData`: the invert loop never writes beyond them, whatever the loop
  // points of a damaged file say.
  std::uint16_t dataLength = 0;
};

// 3,579,546 Hz × 256: the clock that turns periods into steps.
constexpr std::uint32_t kPeriodClock = 916'363'776;
// The driver sets `stepConstant` whenever it sets a rate; until then it is that of the start-up
// rate, 18,000 Hz.
constexpr std::uint32_t kStartStepConstant = kPeriodClock / 18'000;

// 125 beats per minute: a tick of exactly 1/50 s.
constexpr std::uint8_t kStartTempo = 125;
// Tempo commands are Fxx from here up; below, Fxx sets the speed.
constexpr std::uint8_t kLowestTempo = 0x20;

// The length of one tick at a tempo, to the nearest nanosecond: 20,000,000 at 125.
constexpr std::int64_t TickNs(std::uint8_t tempo) {
  return (5'000'000'000LL + tempo) / (2LL * tempo);
}

struct SequencerState {
  std::uint8_t speed = 6;  // ticks per row
  std::uint8_t tickCounter = 6;
  std::uint8_t orderPosition = 0;
  // Byte offset of the row fetched next; between ticks already the row after the one heard.
  std::uint16_t rowPosition = 0;
  std::uint8_t songEnded = 1;
  // Set where the song would have ended but goes round instead ("Loop MoD", or a jump back that
  // only "Allow backward jumps" lets through): a render stops there after one pass.
  std::uint8_t songLooped = 0;
  std::uint8_t rowJumped = 0;
  std::uint8_t patternDelay = 0;
  std::uint32_t tickCount = 0;  // ticks since the song start; the driver adds one per tick
  // Beats per minute with tempo commands on (a tick lasts 2.5 s / tempo); 125 is 50 ticks a
  // second, the only tempo without them.
  std::uint8_t tempo = kStartTempo;
  // Song time since the start, as the pre-scan counts it: the driver adds each tick's length.
  std::int64_t songTimeNs = 0;
  std::uint32_t stepConstant = kStartStepConstant;       // kPeriodClock / mixing rate
  std::array<std::uint8_t, 4> voiceEnabled{1, 1, 1, 1};  // honoured by the mixer only
};

// `rowPosition` is the pattern's start (pattern × 1024) plus 16 bytes a row; these bits are the
// row within the pattern, in bytes.
constexpr std::uint16_t kPatternRowBits = 0x03FF;

extern std::array<Voice, 4> voices;
extern SequencerState sequencer;

// The step for a period (not 0): stepConstant / period, rounded to nearest. Periods too small
// for a 16-bit step (only damaged cells give them) get the largest step.
std::uint16_t PitchStep(std::uint16_t period);
// Index of the current tick within its row; 0 on the row's first tick.
inline std::uint8_t TickIndex() {
  return static_cast<std::uint8_t>(sequencer.speed - sequencer.tickCounter);
}
