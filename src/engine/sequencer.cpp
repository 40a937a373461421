/*
 * Steps the song one tick at a time and decides which row comes next. SequencerTick counts
 * `tickCounter` down: at zero it reads the cells at `rowPosition` into the voices, runs their
 * commands and lets RowAdvance move on, and on other ticks it continues running effects. Jumps and
 * breaks move the shared `sequencer` position themselves and raise `rowJumped`, which tells
 * RowAdvance not to step past their target. The module must be loaded and scanned first, as
 * positions and song times come from its order table and the scan's tables.
 */
#include "engine/sequencer.h"

#include <algorithm>

#include "engine/effects.h"
#include "engine/module.h"
#include "engine/pattern_cell.h"
#include "engine/period_table.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"

bool playing = false;

namespace {

constexpr std::uint16_t kRowBytes = 16;
constexpr std::uint8_t kNoSample = 255;
constexpr std::uint16_t kStartPeriod = 800;

// The order table holds 128 positions whatever the file claims.
std::uint8_t PlayedLength() {
  return std::min<std::uint8_t>(module.songLength, 128);
}

std::uint8_t OrderEntry(std::uint8_t position) {
  return position < module.orderTable.size() ? module.orderTable[position] : 0;
}

std::uint16_t PatternStart(std::uint8_t position) {
  return static_cast<std::uint16_t>(OrderEntry(position) * 1024);
}

std::int32_t StartTicks(unsigned position) {
  return position < orderStartTicks.size() ? orderStartTicks[position] : 0;
}

void SetOrderPosition(std::uint8_t position) {
  sequencer.orderPosition = position;
  sequencer.tickCount = static_cast<std::uint32_t>(StartTicks(position));
  sequencer.songTimeNs = position < orderStartNs.size() ? orderStartNs[position] : 0;
  sequencer.rowPosition = PatternStart(position);
}

// Also runs on the first tick of a repeat under a pattern delay, so commands meant to act once per
// row are absent here.
void OtherTickProcessing(Voice& voice) {
  InvertLoopStep(voice);
  switch (voice.command) {
    case 0x0:
      if (voice.parameter != 0) Arpeggio(voice);
      break;
    case 0x1:
      PortamentoUp(voice, voice.parameter);
      break;
    case 0x2:
      PortamentoDown(voice, voice.parameter);
      break;
    case 0x3:
      TonePortamento(voice);
      break;
    case 0x4:
      Vibrato(voice);
      break;
    case 0x5:
      TonePortamentoSlide(voice);
      VolumeSlide(voice, voice.parameter);
      break;
    case 0x6:
      VibratoStep(voice);
      VolumeSlide(voice, voice.parameter);
      break;
    case 0x7:
      Tremolo(voice);
      break;
    case 0xA:
      VolumeSlide(voice, voice.parameter);
      break;
    case 0xE:
      ExtendedCommand(voice);
      break;
    default:
      break;
  }
}

void FirstTickProcessing(Voice& voice) {
  InvertLoopStep(voice);
  switch (voice.command) {
    case 0x9:
      SampleOffset(voice);
      break;
    case 0xB:
      PositionJump(voice);
      break;
    case 0xC:
      SetVolume(voice);
      break;
    case 0xD:
      PatternBreak(voice);
      break;
    case 0xE:
      ExtendedCommand(voice);
      break;
    case 0xF:
      SetSpeed(voice);
      break;
    default:
      break;
  }
}

void SetUpTonePortamento(Voice& voice, std::uint16_t period) {
  int index = LookUpPeriod(voice.finetune, period).index;
  // Finetunes 8 to 15 stand for -8 to -1; for them the target is one table entry earlier, unless
  // there is none before it.
  if (voice.finetune >= 8 && index != 0) --index;
  voice.portaTarget = PeriodAt(voice.finetune, index);
  if (voice.period == voice.portaTarget) voice.portaTarget = 0;
  voice.portaRising = voice.period < voice.portaTarget ? 1 : 0;
}

void FetchCell(Voice& voice, std::uint16_t offset) {
  const PatternCell cell = ReadCell(offset);
  voice.command = cell.command;
  voice.parameter = cell.parameter;
  voice.sampleIndex = cell.sample == 0 ? kNoSample : static_cast<std::uint8_t>(cell.sample - 1);
  if (cell.sample != 0) {
    const SampleHeader& sample = module.samples[cell.sample - 1];
    voice.end = sample.length;
    voice.volume = voice.baseVolume = sample.volume;
    voice.finetune = sample.finetune & 0x0F;
    voice.loopStart = voice.invertPosition = sample.loopStart;
    voice.loopEnd = sample.loopEnd;
    if (voice.loopEnd != 0) voice.end = voice.loopEnd;
    voice.sampleData = module.sampleData[cell.sample - 1];
    voice.dataLength = voice.sampleData != nullptr ? sample.length : 0;
  }
  std::uint16_t period = cell.period;
  // A sample number without a note ends here: volume and loop points are new, but position and
  // step carry on.
  if (period == 0) return;

  const std::uint8_t extended = voice.parameter >> 4;
  if (voice.command == 0xE && extended == 0x5) {
    voice.finetune = voice.parameter & 0x0F;
  } else {
    // The note becomes only the slide's target; returning here keeps the sample playing from where
    // it is.
    if (voice.command == 0x3 || voice.command == 0x5) {
      SetUpTonePortamento(voice, period);
      return;
    }
    if (voice.command == 0x9) FirstTickProcessing(voice);
  }
  voice.position = 0;
  voice.positionFraction = 0;
  // The cell's period belongs to finetune 0: its index in that table picks the matching entry in
  // the finetune's own table.
  if (voice.finetune != 0) period = PeriodAt(voice.finetune, LookUpPeriod(0, period).index);
  voice.period = period;
  if (voice.command == 0xE && extended == 0xD) return;  // the note delay starts it
  if ((voice.waveControl & 0x04) == 0) voice.vibratoPosition = 0;
  if ((voice.waveControl & 0x40) == 0) voice.tremoloPosition = 0;
  voice.step = PitchStep(voice.period);
}

void RowAdvance() {
  if (sequencer.rowJumped != 0) {
    // A row that jumped and is held by a pattern delay counts its repetitions here, and the
    // song goes on at the jump's target only when they are over (without this, the row was
    // held once more and the target row skipped).
    if (sequencer.patternDelay != 0) --sequencer.patternDelay;
    if (sequencer.patternDelay == 0) sequencer.rowJumped = 0;
    return;
  }
  // From row 63 of pattern 0 this gives 1008 + 16 = 1024, whose row bits are 0: the pattern is
  // finished.
  sequencer.rowPosition = static_cast<std::uint16_t>(sequencer.rowPosition + kRowBytes);
  bool held = false;
  // A delay of 3 drops to 2 and 1, stepping back to the same row each time, then to 0, and the
  // third call moves on.
  if (sequencer.patternDelay != 0) {
    --sequencer.patternDelay;
    if (sequencer.patternDelay != 0) {
      sequencer.rowPosition = static_cast<std::uint16_t>(sequencer.rowPosition - kRowBytes);
      held = true;
    }
  }
  // A held row has not finished its pattern, even when it is row 0.
  if (!held && (sequencer.rowPosition & kPatternRowBits) == 0) AdvanceOrder();
}

}  // namespace

void InitSequencer() {
  voices = {};
  sequencer = SequencerState{};
  playing = false;
  orderStartTicks.fill(0);
  orderStartNs.fill(0);
  tempoTiming = false;
}

std::uint8_t CurrentTempo() {
  return tempoTiming ? sequencer.tempo : kStartTempo;
}

// `stepConstant` is left alone because it follows the mixing rate; assigning a fresh
// SequencerState would bring back the start-up rate's value. With the countdown at 6, the sixth
// SequencerTick fetches the first row.
void ResetSequencer() {
  sequencer.speed = 6;
  sequencer.tickCounter = 6;
  sequencer.rowJumped = 0;
  sequencer.patternDelay = 0;
  sequencer.tickCount = 0;
  sequencer.tempo = kStartTempo;
  sequencer.songTimeNs = 0;
  sequencer.songEnded = 0;
  sequencer.songLooped = 0;
  for (Voice& voice : voices) {
    voice = Voice{};
    voice.sampleIndex = kNoSample;
    voice.period = kStartPeriod;
  }
  sequencer.voiceEnabled.fill(1);
  sequencer.orderPosition = 0;
  sequencer.rowPosition = PatternStart(0);
}

void SequencerTick() {
  --sequencer.tickCounter;
  if (sequencer.tickCounter != 0) {
    for (Voice& voice : voices) OtherTickProcessing(voice);
    return;
  }
  // Reloaded before the row's commands run, so that SetSpeed can replace it and TickIndex answers
  // 0 during them.
  sequencer.tickCounter = sequencer.speed;
  if (sequencer.patternDelay != 0) {
    for (Voice& voice : voices) OtherTickProcessing(voice);
    RowAdvance();
    return;
  }
  // All cells are fetched before any jump or break can run: one in the first channel moves
  // `rowPosition`, and the others would then read from the wrong row.
  for (int channel = 0; channel < 4; ++channel) {
    FetchCell(voices[channel], static_cast<std::uint16_t>(sequencer.rowPosition + 4 * channel));
  }
  for (Voice& voice : voices) FirstTickProcessing(voice);
  RowAdvance();
}

void AdvanceOrder() {
  SetOrderPosition(static_cast<std::uint8_t>(sequencer.orderPosition + 1));
  if (sequencer.orderPosition < PlayedLength()) return;
  // An empty song has no position to go back to, so it ends even with looping on.
  if (settings.loopSong != 0 && PlayedLength() > 0) {
    SetOrderPosition(0);
    sequencer.songLooped = 1;
  } else {
    sequencer.songEnded = 1;
  }
}

void JumpNextOrder() {
  if (!playing) return;
  AdvanceOrder();
}

void JumpPreviousOrder() {
  if (!playing) return;
  // AdvanceOrder adds one again: position 5 goes to 3, then 4. From 0 or 1 the byte wraps to 255
  // and comes back to 0.
  sequencer.orderPosition =
      static_cast<std::uint8_t>(sequencer.orderPosition - (sequencer.orderPosition > 0 ? 2 : 1));
  AdvanceOrder();
}

void RecomputeSteps() {
  for (Voice& voice : voices) voice.step = PitchStep(voice.period);
}

SongPositionValues SongPosition() {
  SongPositionValues values;
  values.order = sequencer.orderPosition;
  values.songLength = module.songLength;
  values.pattern = OrderEntry(sequencer.orderPosition);
  values.patternCount = module.patternCount;
  values.row = static_cast<std::uint8_t>((sequencer.rowPosition / kRowBytes) % 64);
  return values;
}

// --- Flow control ---

void PositionJump(Voice& voice) {
  // The first jump or break in a row wins, as in ScanSong.
  if (sequencer.rowJumped != 0) return;
  // The pre-scan found this to be the jump back that loops the song.
  if (StartTicks(sequencer.orderPosition + 1u) < 0) {
    if (settings.backwardJumps == 0 && settings.loopSong == 0) {
      sequencer.songEnded = 1;
    } else {
      sequencer.songLooped = 1;
    }
  }
  // AdvanceOrder supplies the missing one and handles a target past the end; for target 0 the byte
  // wraps to 255 and back to 0.
  sequencer.orderPosition = static_cast<std::uint8_t>(voice.parameter - 1);
  AdvanceOrder();
  voice.command = 0;
  voice.parameter = 0;
  sequencer.rowJumped = 1;
}

void PatternBreak(Voice& voice) {
  if (sequencer.rowJumped != 0) return;
  AdvanceOrder();
  // AdvanceOrder has just set row 0 of the new pattern, so the offset is added to that: parameter
  // 16 adds 256 bytes. Larger parameters than 63 stay on row 0.
  if (voice.parameter <= 63) {
    sequencer.rowPosition =
        static_cast<std::uint16_t>(sequencer.rowPosition + voice.parameter * kRowBytes);
  }
  sequencer.rowJumped = 1;
}

void SetSpeed(Voice& voice) {
  // Parameter 0 matches neither branch: SequencerTick decrements before testing, so a countdown of
  // 0 would wrap to 255. Setting the counter too makes the new speed count from this row.
  if (voice.parameter >= 1 && voice.parameter < kLowestTempo) {
    sequencer.speed = voice.parameter;
    sequencer.tickCounter = voice.parameter;
  } else if (voice.parameter >= kLowestTempo && tempoTiming) {
    sequencer.tempo = voice.parameter;
  }
  voice.command = 0;
  voice.parameter = 0;
}
