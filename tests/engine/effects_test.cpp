/*
 * Checks how single tracker effects change a voice, by building a small song, running it tick by
 * tick and comparing the voice with worked-out values. The table-driven test records one field of
 * the first voice after each tick, and the separate tests compare a full trace or the bytes of a
 * sample. Each test places its orders, sample and notes before Start, then runs five lead-in
 * ticks, so that the sixth tick is the first of row 0. At the starting speed a row lasts six
 * ticks, which sets the layout of the expected lists.
 */
#include "engine/effects.h"

#include <gtest/gtest.h>

#include "engine/song_fixture.h"

namespace testing_support {
namespace {

// The step of a period at the start-up rate of 18,000 Hz, rounded to nearest.
constexpr int S(int period) {
  // This division already rounds down, 50,909.09 to 50,909, and the division by the period works
  // from that whole number. The result holds only while the tests stay at 18,000 Hz.
  constexpr int kConstant = 916363776 / 18000;
  // Adds one when twice the remainder reaches the period, which rounds without floating point. For
  // 428: 50,909 / 428 is 118 with 405 left over, and 810 >= 428 gives 119. For 508 the remainder
  // is 109, and 218 < 508 leaves 100. The period must not be 0.
  return kConstant / period + (2 * (kConstant % period) >= period ? 1 : 0);
}

// Selects the voice member a case watches. A new enumerator also needs its branch in Read, or the
// case would see -1 on every tick.
enum class Field { kPeriod, kStep, kVolume, kPosition, kEnd };

// Cases override single members with designated initializers, which must follow the order of
// declaration here. The default volume of 32 leaves room to slide both ways before 0 or 64 is
// reached.
struct SampleSetup {
  int number = 1;
  int length = 1000;
  int volume = 32;
  // Given as the raw value 0 to 15, where the upper half counts as negative: 8 means -8 and turns
  // period 428 into 453, and 15 means -1 and turns 113 into 114.
  int finetune = 0;
  int loopStart = 0;
  int loopEnd = 0;
};

struct TickCase {
  const char* name;
  std::vector<Placed> notes;  // channel 1 unless placed elsewhere
  Field field;
  // The length of this list also decides how many ticks the case runs, so an empty list would
  // check nothing.
  std::vector<int> expected;  // channel 1's field after each tick from the first row's on
  SampleSetup sample = {};
  bool mixerMoves = false;  // the mixer has moved the position before each tick
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the raw bytes of the struct. It has to stay in the same namespace as
// TickCase.
void PrintTo(const TickCase& c, std::ostream* out) {
  *out << c.name;
}

class Effect : public SongFixture, public ::testing::WithParamInterface<TickCase> {};

int Read(const Voice& voice, Field field) {
  switch (field) {
    case Field::kPeriod:
      return voice.period;
    case Field::kStep:
      return voice.step;
    case Field::kVolume:
      return voice.volume;
    case Field::kPosition:
      return voice.position;
    case Field::kEnd:
      return voice.end;
  }
  // Reached only if the value matches no enumerator; it also gives every path a return value.
  return -1;
}

TEST_P(Effect, ChangesItsChannelTickByTick) {
  const TickCase& c = GetParam();
  Orders({0});
  const SampleSetup& s = c.sample;
  AddSample(s.number, s.length, s.volume, s.finetune, s.loopStart, s.loopEnd);
  Put(c.notes);
  Start();
  // Lead-in ticks before row 0 is played. Without them every expected list would be shifted by
  // five entries.
  Ticks(5);
  std::vector<int> seen;
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    // Stands in for the mixer, which does not run here. The position is set again before each
    // tick, so a 100 read afterwards means the tick left it alone, while 0 or 512 means the effect
    // wrote it. The fraction is set as well because a retrigger on a later row's first tick
    // depends on both.
    if (c.mixerMoves) {
      voices[0].position = 100;
      voices[0].positionFraction = 1;
    }
    Ticks(1);
    seen.push_back(Read(voices[0], c.field));
  }
  EXPECT_EQ(seen, c.expected);
}

constexpr int kArp = 0x0, kUp = 0x1, kDown = 0x2, kPorta = 0x3, kVib = 0x4, kTrem = 0x7;
// kExt carries its sub-command in the high digit of the parameter and the value in the low digit:
// 0xA3 raises the volume by 3, and 0xC2 cuts the note on tick 2.
constexpr int kOffset = 0x9, kSlide = 0xA, kVol = 0xC, kExt = 0xE;

// In each list entries 0 to 5 belong to row 0 and entry 6 is the first tick of the next row or
// repetition. Ordinary slides skip a row's first tick: a volume of 32 with parameter 0x04 reads
// 32, 28, 24. Fine slides act on that tick alone, so 0xA3 shows 35 at once and 0xB5 shows 30 at
// entry 6. The lambda turns the name into part of the test's name, so names must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Effects, Effect,
    ::testing::Values(
        TickCase{"Arpeggio037",
                 {{0, 0, 0, {1, 428, kArp, 0x37}}},
                 Field::kStep,
                 // +3 and +7 semitones: 360 and 285; the last step stays on the next row.
                 {S(428), S(360), S(285), S(428), S(360), S(285), S(285)}},
        TickCase{"ArpeggioAtTheTopReachesIntoTheNextRow",
                 {{0, 0, 0, {1, 113, kArp, 0x01}}},
                 Field::kStep,
                 {S(113), S(113), S(850), S(113)}},
        TickCase{"ArpeggioAtTheTopOfTheLastRowStays",
                 {{0, 0, 0, {1, 113, kArp, 0x01}}},
                 Field::kStep,
                 {S(114), S(114), S(114), S(114)},
                 {.finetune = 15}},
        TickCase{"ArpeggioBelowTheTableTakesItsLastEntry",
                 {{0, 0, 0, {1, 100, kArp, 0x37}}},
                 Field::kStep,
                 {S(100), S(113), S(113), S(100)}},
        TickCase{"PortamentoUpStopsAt113",
                 {{0, 0, 0, {1, 120, kUp, 0x08}}},
                 Field::kPeriod,
                 {120, 113, 113}},
        TickCase{"PortamentoUpBelowZeroStopsAt113",
                 {{0, 0, 0, {1, 200, kUp, 0xFF}}},
                 Field::kPeriod,
                 {200, 113}},
        TickCase{"PortamentoDownStopsAt856",
                 {{0, 0, 0, {1, 850, kDown, 0x10}}},
                 Field::kPeriod,
                 {850, 856, 856}},
        TickCase{
            "FinetuneOfTheSample", {{0, 0, 0, {1, 428}}}, Field::kPeriod, {453}, {.finetune = 8}},
        TickCase{
            "SetFinetuneBeforeTheNote", {{0, 0, 0, {1, 428, kExt, 0x51}}}, Field::kPeriod, {425}},
        // With a finetune of -8 the target lies one semitone below the note: 404 slides to 428.
        TickCase{
            "TonePortamentoTargetWithNegativeFinetune",
            {{0, 0, 0, {1, 428}}, {0, 1, 0, {0, 404, kPorta, 4}}, {0, 2, 0, {0, 0, kPorta, 0}}},
            Field::kPeriod,
            {453, 453, 453, 453, 453, 453, 453, 449, 445, 441, 437, 433, 433, 429, 428, 428},
            {.finetune = 8}},
        TickCase{"TonePortamentoRisesToItsTarget",
                 {{0, 0, 0, {1, 428}}, {0, 1, 0, {0, 508, kPorta, 40}}},
                 Field::kPeriod,
                 {428, 428, 428, 428, 428, 428, 428, 468, 508, 508, 508}},
        TickCase{"Glissando",
                 {{0, 0, 0, {1, 428, kExt, 0x31}}, {0, 1, 0, {0, 381, kPorta, 0x10}}},
                 Field::kStep,
                 {S(428), S(428), S(428), S(428), S(428), S(428), S(428), S(404), S(381), S(381),
                  S(381)}},
        TickCase{"SetVolumeC50", {{0, 0, 0, {1, 428, kVol, 0x50}}}, Field::kVolume, {64}},
        TickCase{"SetVolumeC20", {{0, 0, 0, {1, 428, kVol, 0x20}}}, Field::kVolume, {32}},
        TickCase{"VolumeSlideDown",
                 {{0, 0, 0, {1, 428, kSlide, 0x04}}},
                 Field::kVolume,
                 {32, 28, 24, 20, 16, 12}},
        TickCase{"VolumeSlideUpStopsAt64",
                 {{0, 0, 0, {1, 428, kSlide, 0x40}}},
                 Field::kVolume,
                 {60, 64, 64},
                 {.volume = 60}},
        TickCase{"FineVolumeSlidesOnTheFirstTick",
                 {{0, 0, 0, {1, 428, kExt, 0xA3}}, {0, 1, 0, {0, 0, kExt, 0xB5}}},
                 Field::kVolume,
                 {35, 35, 35, 35, 35, 35, 30, 30}},
        // A held row's first tick is a first tick too: the fine slide acts on each repetition.
        TickCase{"FinePortamentoOnEachHeldRepetition",
                 {{0, 0, 0, {1, 428, kExt, 0x12}}, {0, 0, 1, {0, 0, kExt, 0xE1}}},
                 Field::kPeriod,
                 {426, 426, 426, 426, 426, 426, 424, 424, 424, 424, 424, 424, 424}},
        TickCase{"NoteDelayED3",
                 {{0, 0, 0, {1, 428, kExt, 0xD3}}},
                 Field::kVolume,
                 {0, 0, 0, 32, 32, 32, 32}},
        TickCase{"NoteDelayED3StartsThePitchOnTick3",
                 {{0, 0, 0, {1, 428, kExt, 0xD3}}},
                 Field::kStep,
                 {0, 0, 0, S(428), S(428), S(428)}},
        TickCase{"NoteDelayED7NeverSounds",
                 {{0, 0, 0, {1, 428, kExt, 0xD7}}},
                 Field::kVolume,
                 {0, 0, 0, 0, 0, 0, 0, 0}},
        TickCase{"NoteCutEC2",
                 {{0, 0, 0, {1, 428, kExt, 0xC2}}},
                 Field::kVolume,
                 {32, 32, 0, 0, 0, 0, 0}},
        TickCase{"NoteCutEC9Never",
                 {{0, 0, 0, {1, 428, kExt, 0xC9}}},
                 Field::kVolume,
                 {32, 32, 32, 32, 32, 32, 32}},
        TickCase{"SampleOffset902", {{0, 0, 0, {1, 428, kOffset, 0x02}}}, Field::kPosition, {512}},
        TickCase{
            "SampleOffset908BeyondTheEnd", {{0, 0, 0, {1, 428, kOffset, 0x08}}}, Field::kEnd, {1}},
        TickCase{"SampleOffsetRemembered",
                 {{0, 0, 0, {1, 428, kOffset, 0x02}}, {0, 1, 0, {0, 0, kOffset, 0x00}}},
                 Field::kPosition,
                 {512, 100, 100, 100, 100, 100, 512},
                 {},
                 true},
        // Never on the note's own first tick; on a later row's first tick only when the
        // mixer has moved both position and fraction.
        TickCase{"RetriggerE93",
                 {{0, 0, 0, {1, 428, kExt, 0x93}}, {0, 1, 0, {0, 0, kExt, 0x93}}},
                 Field::kPosition,
                 {0, 100, 100, 0, 100, 100, 0, 100, 100, 0, 100, 100},
                 {},
                 true},
        // Speed 4, depth 8: the position moves by 4 × 4 a tick, whatever the song's speed.
        TickCase{"VibratoSine",
                 {{0, 0, 0, {1, 428, kVib, 0x48}}},
                 Field::kStep,
                 {S(428), S(428), S(434), S(439), S(442), S(443)}},
        TickCase{"TremoloSine",
                 {{0, 0, 0, {1, 428, kTrem, 0x48}}},
                 Field::kVolume,
                 {32, 32, 44, 54, 61, 63}}),
    [](const auto& info) { return std::string(info.param.name); });

using Effects = SongFixture;

// Follows one slide from 508 to 428 across four rows. Five of a row's six ticks slide by 4, so the
// 80 units take 20 slides and end exactly on t35. Effect 0x5 keeps the slide going at the
// remembered speed while its own parameter moves the volume: 0xA0 adds 10 a tick up to 64, 0x0A
// takes 10 away. The last row shows that a parameter of 0 no longer moves the period once the
// target is reached.
TEST_F(Effects, TonePortamentoStopsExactlyAtItsTargetAndFiveContinuesIt) {
  Orders({0});
  AddSample(1, 1000, 32);
  Put({{0, 0, 0, {1, 508}},
       {0, 1, 0, {0, 428, kPorta, 0x04}},
       {0, 2, 0, {0, 0, 0x5, 0xA0}},
       {0, 3, 0, {0, 0, 0x5, 0x0A}},
       {0, 4, 0, {0, 0, kPorta, 0x00}},
       {0, 5, 0, {0, 0, kPorta, 0x00}}});
  Start();
  // Five lead-in ticks and the six of row 0, so the trace opens on the first tick of row 1. The r
  // number in the trace is one higher than the row given to Put.
  Ticks(11);
  EXPECT_EQ(Trace(27),
            "t12 o0 r2 c1 period 508 step 100 vol 32 pos 0\n"
            "t13 o0 r2 c1 period 504 step 101 vol 32 pos 0\n"
            "t14 o0 r2 c1 period 500 step 102 vol 32 pos 0\n"
            "t15 o0 r2 c1 period 496 step 103 vol 32 pos 0\n"
            "t16 o0 r2 c1 period 492 step 103 vol 32 pos 0\n"
            "t17 o0 r2 c1 period 488 step 104 vol 32 pos 0\n"
            "t18 o0 r3 c1 period 488 step 104 vol 32 pos 0\n"
            "t19 o0 r3 c1 period 484 step 105 vol 42 pos 0\n"
            "t20 o0 r3 c1 period 480 step 106 vol 52 pos 0\n"
            "t21 o0 r3 c1 period 476 step 107 vol 62 pos 0\n"
            "t22 o0 r3 c1 period 472 step 108 vol 64 pos 0\n"
            "t23 o0 r3 c1 period 468 step 109 vol 64 pos 0\n"
            "t24 o0 r4 c1 period 468 step 109 vol 64 pos 0\n"
            "t25 o0 r4 c1 period 464 step 110 vol 54 pos 0\n"
            "t26 o0 r4 c1 period 460 step 111 vol 44 pos 0\n"
            "t27 o0 r4 c1 period 456 step 112 vol 34 pos 0\n"
            "t28 o0 r4 c1 period 452 step 113 vol 24 pos 0\n"
            "t29 o0 r4 c1 period 448 step 114 vol 14 pos 0\n"
            "t30 o0 r5 c1 period 448 step 114 vol 14 pos 0\n"
            "t31 o0 r5 c1 period 444 step 115 vol 14 pos 0\n"
            "t32 o0 r5 c1 period 440 step 116 vol 14 pos 0\n"
            "t33 o0 r5 c1 period 436 step 117 vol 14 pos 0\n"
            "t34 o0 r5 c1 period 432 step 118 vol 14 pos 0\n"
            "t35 o0 r5 c1 period 428 step 119 vol 14 pos 0\n"
            "t36 o0 r6 c1 period 428 step 119 vol 14 pos 0\n"
            "t37 o0 r6 c1 period 428 step 119 vol 14 pos 0\n"
            "t38 o0 r6 c1 period 428 step 119 vol 14 pos 0\n");
  // Arrival resets the target to 0, which is why the period holds at 428 on t36 to t38.
  EXPECT_EQ(voices[0].portaTarget, 0);
}

// The command stands only on row 0 yet goes on through row 1, so the twelve ticks run over the end
// of the eight-byte loop and flip some bytes a second time.
TEST_F(Effects, InvertLoopComplementsTheLoopBytesOneAfterAnother) {
  Orders({0});
  AddSample(1, 16, 64, 0, 4, 12);
  Put(0, 0, 0, {1, 428, kExt, 0xFF});  // speed 15: one byte every tick
  Start();
  Ticks(5 + 12);
  // Row 0 inverts bytes 5..10, row 1 bytes 11, 4 (the loop wraps), 5..8 again.
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 16; ++i) {
    // Bytes 5 to 8 are flipped twice and so have their first values back; 9, 10, 11 and 4 are
    // flipped once. The loop's end, 12, is exclusive.
    const bool inverted = i == 4 || i == 9 || i == 10 || i == 11;
    // The complement is computed as an int, so the cast keeps its low eight bits: byte 4 holds 5
    // and becomes 250.
    expected.push_back(static_cast<std::uint8_t>(inverted ? ~(i + 1) : i + 1));
  }
  EXPECT_EQ(SampleBytes(1), expected);
}

// Lengths and loop points in bytes, handed to AddSample unchecked by the test.
struct DamagedLoop {
  int length;
  int loopStart;
  int loopEnd;
};

// A fixture of its own, because a GoogleTest parameterized fixture has a single parameter type and
// Effect already uses TickCase.
class InvertLoop : public SongFixture, public ::testing::WithParamInterface<DamagedLoop> {};

// Loop points a damaged file left beyond the sample's data: the invert loop writes nothing there.
TEST_P(InvertLoop, NeverWritesOutsideTheSample) {
  Orders({0});
  AddSample(1, GetParam().length, 64, 0, GetParam().loopStart, GetParam().loopEnd);
  Put(0, 0, 0, {1, 428, kExt, 0xFF});
  Put(0, 0, 1, {0, 428, kExt, 0xFF});  // a channel without sample data
  // Copied before Start, so that a write on any tick shows up as a difference.
  const std::vector<std::uint8_t> before = SampleBytes(1);
  Start();
  // More than ten rows at one step per tick, many times the length of these samples of two or four
  // bytes.
  Ticks(5 + 64);
  EXPECT_EQ(SampleBytes(1), before);
}

// In each case the loop starts at or past the sample's length. The ends differ: 0 lies before the
// start, while 4, 4 makes an empty loop exactly at the end of the data.
INSTANTIATE_TEST_SUITE_P(Effects, InvertLoop,
                         ::testing::Values(DamagedLoop{4, 6, 0}, DamagedLoop{4, 4, 4},
                                           DamagedLoop{2, 3, 0}));

}  // namespace
}  // namespace testing_support
