/*
 * Carries out the tracker effects on one Voice, mostly by the tick within the row that TickIndex
 * reports. Lasting state and heard state are kept apart: slides change period and baseVolume,
 * while arpeggio and vibrato change only step, and tremolo only volume, so their swing never adds
 * up. A changed pitch takes effect through PitchStep, which turns a period into the step. Pattern
 * loop and delay act on the shared sequencer instead of the sound.
 */
#include "engine/effects.h"

#include <algorithm>

#include "engine/period_table.h"

// Half a sine wave; the callers take the sign from bit 7 of the position.
const std::array<std::uint8_t, 32> VibratoTable = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// Added to an accumulator that acts at 128: speed 1 adds 5 and needs 26 steps, speed 15 adds 128
// and acts at every step.
const std::array<std::uint8_t, 16> InvertLoopTable = {0,  5,  6,  7,  8,  10, 11, 13,
                                                      16, 19, 22, 26, 32, 43, 64, 128};

namespace {

constexpr int kMaxVolume = 64;
// Periods run against pitch: the lowest period is the highest note.
constexpr int kLowestPortaPeriod = 113;
constexpr int kHighestPortaPeriod = 856;

std::uint8_t HighNibble(std::uint8_t value) {
  return value >> 4;
}
std::uint8_t LowNibble(std::uint8_t value) {
  return value & 0x0F;
}

// A sample's own volume is not clamped (a damaged file may say 200): raising clamps at 64,
// lowering only at 0.
void RaiseVolume(Voice& voice, int amount) {
  voice.baseVolume = static_cast<std::uint8_t>(std::min(voice.baseVolume + amount, kMaxVolume));
  voice.volume = voice.baseVolume;
}

void LowerVolume(Voice& voice, int amount) {
  voice.baseVolume = static_cast<std::uint8_t>(std::max(voice.baseVolume - amount, 0));
  voice.volume = voice.baseVolume;
}

// Amplitude 0..255 of a vibrato or tremolo waveform at a position (0..255, one cycle).
int WaveAmplitude(std::uint8_t waveform, std::uint8_t position) {
  // Each half cycle runs through the 32 entries once: position 64 gives index 16, the peak, and
  // position 128 starts again at 0.
  const int index = (position / 4) % 32;
  switch (waveform & 3) {
    case 0:
      return VibratoTable[index];
    case 1:
      return (position & 0x80) != 0 ? 255 - 8 * index : 8 * index;
    default:
      return 255;
  }
}

// A zero nibble keeps its earlier value: 47h followed by parameter 03h becomes 43h.
void SetSpeedNibbles(std::uint8_t& command, std::uint8_t parameter) {
  if (HighNibble(parameter) != 0) {
    command = static_cast<std::uint8_t>((command & 0x0F) | (parameter & 0xF0));
  }
  if (LowNibble(parameter) != 0) {
    command = static_cast<std::uint8_t>((command & 0xF0) | LowNibble(parameter));
  }
}

// With 3 the sample restarts on ticks 0, 3, 6 and so on; zero would divide by zero below.
void Retrigger(Voice& voice, std::uint8_t every) {
  if (every == 0) return;
  const std::uint8_t t = TickIndex();
  if (t % every != 0) return;
  // A note in the same cell has just restarted the sample.
  if (t == 0 && (voice.position == 0 || voice.positionFraction == 0)) return;
  voice.position = 0;
  voice.positionFraction = 0;
}

void NoteDelay(Voice& voice, std::uint8_t delay) {
  if (TickIndex() != delay) {
    voice.volume = 0;
    return;
  }
  voice.volume = voice.baseVolume;
  voice.position = 0;
  voice.positionFraction = 0;
  // The command is spent: run again on a later tick, it would find another tick index and mute the
  // note.
  voice.command = 0;
  voice.parameter = 0;
  voice.step = PitchStep(voice.period);
}

}  // namespace

void InvertLoopStep(Voice& voice) {
  const std::uint8_t speed = HighNibble(voice.glissandoInvert);
  if (speed == 0 || voice.sampleData == nullptr) return;
  voice.invertAccumulator =
      static_cast<std::uint8_t>(voice.invertAccumulator + InvertLoopTable[speed]);
  // The sum cannot overflow its byte: it starts below 128 and grows by at most 128.
  if ((voice.invertAccumulator & 0x80) == 0) return;
  voice.invertAccumulator = 0;
  ++voice.invertPosition;
  // ">=" rather than "==": a loop of zero length would otherwise walk the whole 64 KiB.
  if (voice.loopEnd == 0 || voice.invertPosition >= voice.loopEnd) {
    voice.invertPosition = voice.loopStart;
  }
  // Loop points of a damaged file may lie beyond the data; those bytes do not exist.
  if (voice.invertPosition >= voice.dataLength) return;
  // The flip is made in the sample data itself and stays there; the next pass over the same byte
  // turns it back.
  std::uint8_t& byte = voice.sampleData[voice.invertPosition];
  byte = static_cast<std::uint8_t>(~byte);
}

void Arpeggio(Voice& voice) {
  // Ticks cycle through the note, the high nibble and the low nibble: parameter 47h plays the
  // note, then 4 and then 7 table entries above it.
  const int k = TickIndex() % 3;
  if (k == 0) {
    voice.step = PitchStep(voice.period);
    return;
  }
  int offset = k == 1 ? HighNibble(voice.parameter) : LowNibble(voice.parameter);
  const PeriodLookup found = LookUpPeriod(voice.finetune, voice.period);
  // A period that is not in the table has no neighbours to count from, so the offset is dropped.
  if (!found.found) offset = 0;
  // The offset may reach one past the finetune row, which is the first entry of the next row.
  offset = std::min(offset, kPeriodRowLength - found.index);
  int index = (voice.finetune & 0x0F) * kPeriodRowLength + found.index + offset;
  // One past the last row: the table has no next row there.
  index = std::min<int>(index, PeriodTable.size() - 1);
  if (PeriodTable[index] != 0) voice.step = PitchStep(PeriodTable[index]);
}

void PortamentoUp(Voice& voice, std::uint8_t amount) {
  // Computed as int so that the difference can go below zero before it is clamped: 120 less 10
  // stops at 113.
  const int period = voice.period - amount;
  voice.period = static_cast<std::uint16_t>(std::max(period, kLowestPortaPeriod));
  voice.step = PitchStep(voice.period);
}

void PortamentoDown(Voice& voice, std::uint8_t amount) {
  const int period = voice.period + amount;
  voice.period = static_cast<std::uint16_t>(std::min(period, kHighestPortaPeriod));
  voice.step = PitchStep(voice.period);
}

void TonePortamento(Voice& voice) {
  if (voice.parameter != 0) {
    voice.portaSpeed = voice.parameter;
    // The speed now lives in portaSpeed; a zero parameter on later calls means "keep going".
    voice.parameter = 0;
  }
  TonePortamentoSlide(voice);
}

void TonePortamentoSlide(Voice& voice) {
  if (voice.portaTarget == 0) return;
  int period;
  // Rising refers to the period, so the pitch falls. From 400 at speed 30 towards 428 the sum 430
  // is cut to 428, and a target of zero marks the slide as finished.
  if (voice.portaRising != 0) {
    period = voice.period + voice.portaSpeed;
    if (period > voice.portaTarget) {
      period = voice.portaTarget;
      voice.portaTarget = 0;
    }
  } else {
    period = voice.period - voice.portaSpeed;
    if (period < 0) period = -period;
    if (period < voice.portaTarget) {
      period = voice.portaTarget;
      voice.portaTarget = 0;
    }
  }
  voice.period = static_cast<std::uint16_t>(period);
  std::uint16_t heard = voice.period;
  // With glissando on, the ear gets the table period found for the slide, while voice.period keeps
  // the exact value and the slide goes on evenly.
  if (LowNibble(voice.glissandoInvert) != 0) {
    heard = PeriodAt(voice.finetune, LookUpPeriod(voice.finetune, voice.period).index);
  }
  if (heard != 0) voice.step = PitchStep(heard);
}

void Vibrato(Voice& voice) {
  SetSpeedNibbles(voice.vibratoCommand, voice.parameter);
  VibratoStep(voice);
}

void VibratoStep(Voice& voice) {
  const int amplitude = WaveAmplitude(voice.waveControl, voice.vibratoPosition);
  // At the peak a depth of 8 gives 255 * 8 / 128 = 15, so period 428 swings between 443 and 413.
  const int delta = amplitude * LowNibble(voice.vibratoCommand) / 128;
  const bool down = (voice.vibratoPosition & 0x80) != 0;
  const auto period =
      static_cast<std::uint16_t>(down ? voice.period - delta : voice.period + delta);
  if (period == 0) {
    voice.step = 0;
    return;
  }
  voice.step = PitchStep(period);
  // The byte wraps by itself at the end of a cycle: speed 4 adds 16 a call, a full cycle in 16
  // calls.
  voice.vibratoPosition =
      static_cast<std::uint8_t>(voice.vibratoPosition + 4 * HighNibble(voice.vibratoCommand));
}

void Tremolo(Voice& voice) {
  SetSpeedNibbles(voice.tremoloCommand, voice.parameter);
  // The high nibble of waveControl is tremolo's waveform, the low one vibrato's.
  const int amplitude = WaveAmplitude(voice.waveControl >> 4, voice.tremoloPosition);
  const int delta = amplitude * LowNibble(voice.tremoloCommand) / 64;
  if ((voice.tremoloPosition & 0x80) != 0) {
    voice.volume = static_cast<std::uint8_t>(std::max(voice.baseVolume - delta, 0));
  } else {
    voice.volume = static_cast<std::uint8_t>(std::min(voice.baseVolume + delta, kMaxVolume));
  }
  voice.tremoloPosition =
      static_cast<std::uint8_t>(voice.tremoloPosition + 4 * HighNibble(voice.tremoloCommand));
}

void VolumeSlide(Voice& voice, std::uint8_t upDown) {
  // Up wins when both nibbles are set: 25h raises by 2.
  if (HighNibble(upDown) != 0) {
    RaiseVolume(voice, HighNibble(upDown));
  } else {
    LowerVolume(voice, LowNibble(upDown));
  }
}

void SampleOffset(Voice& voice) {
  if (voice.parameter != 0) voice.offsetMemory = voice.parameter;
  // The parameter counts blocks of 256 bytes: 12h starts at 1200h. The largest, FF00h, still fits
  // 16 bits.
  const auto offset = static_cast<std::uint16_t>(voice.offsetMemory * 256);
  if (offset < voice.end) {
    voice.position = offset;
  } else {
    voice.end = 1;
  }
}

void SetVolume(Voice& voice) {
  voice.baseVolume = std::min<std::uint8_t>(voice.parameter, kMaxVolume);
  voice.volume = voice.baseVolume;
}

// The high nibble picks the command, the low one is its value. The fine slides, pattern loop and
// pattern delay act on tick 0 only, so calling this again within the row does not repeat them.
void ExtendedCommand(Voice& voice) {
  const std::uint8_t y = LowNibble(voice.parameter);
  const bool firstTick = TickIndex() == 0;
  switch (HighNibble(voice.parameter)) {
    case 0x1:
      if (firstTick) PortamentoUp(voice, y);
      break;
    case 0x2:
      if (firstTick) PortamentoDown(voice, y);
      break;
    case 0x3:
      voice.glissandoInvert = static_cast<std::uint8_t>((voice.glissandoInvert & 0xF0) | y);
      break;
    case 0x4:
      voice.waveControl = static_cast<std::uint8_t>((voice.waveControl & 0xF0) | y);
      break;
    case 0x5:
      voice.finetune = y;
      break;
    case 0x6:
      if (firstTick) PatternLoop(voice);
      break;
    case 0x7:
      voice.waveControl = static_cast<std::uint8_t>((voice.waveControl & 0x0F) | y << 4);
      break;
    case 0x9:
      Retrigger(voice, y);
      break;
    case 0xA:
      if (firstTick) RaiseVolume(voice, y);
      break;
    case 0xB:
      if (firstTick) LowerVolume(voice, y);
      break;
    case 0xC:
      // The base volume goes too, so the cut outlasts the row until something sets a volume again.
      if (TickIndex() == y) voice.volume = voice.baseVolume = 0;
      break;
    case 0xD:
      NoteDelay(voice, y);
      break;
    case 0xE:
      if (firstTick) PatternDelay(voice);
      break;
    case 0xF:
      if (firstTick) {
        // The speed is stored first because InvertLoopStep reads it from this field.
        voice.glissandoInvert = static_cast<std::uint8_t>((voice.glissandoInvert & 0x0F) | y << 4);
        if (y != 0) InvertLoopStep(voice);
      }
      break;
    default:  // 0 (the Amiga's filter) and 8 do nothing here
      break;
  }
}

void PatternLoop(Voice& voice) {
  const std::uint8_t count = voice.parameter & 0x0F;
  if (count == 0) {
    voice.loopRow = sequencer.rowPosition;
    return;
  }
  // Zero means no loop is running. With a count of 2 the first visit stores 2 and jumps, the
  // second leaves 1 and jumps, the third reaches 0 and goes on: the rows play three times.
  if (voice.loopCount == 0) {
    voice.loopCount = count;
  } else {
    --voice.loopCount;
    if (voice.loopCount == 0) return;
  }
  // Back to the loop row of the pattern playing: a loop row left from another pattern (or the
  // song start) must not take the song into that pattern's data.
  sequencer.rowPosition = static_cast<std::uint16_t>((sequencer.rowPosition & ~kPatternRowBits) |
                                                     (voice.loopRow & 0x03F0));
  sequencer.rowJumped = 1;
}

void PatternDelay(Voice& voice) {
  // The first voice to ask wins. One is added because zero stands for no delay: parameter 3 stores
  // 4.
  if (sequencer.patternDelay == 0) {
    sequencer.patternDelay = static_cast<std::uint8_t>((voice.parameter & 0x0F) + 1);
  }
}
