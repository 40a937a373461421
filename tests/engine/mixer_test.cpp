// The mixer: channels into scopeSource, scopeSource into the five frame formats, and the sound
// buffer in conventional memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"
#include "support/test_machine.h"

namespace {

// Runs the mixer on a fresh test machine with an engine started without a card, then replaces the
// block size by 360 frames of one byte. Tests fill the global voices through Play, or write
// channel values straight into scopeSource, then call MixBlock or ConvertBlock and read back with
// Slots and Converted. The engine's records are globals, so SetUp resets them before the engine
// starts, and the geometry comes after the start so that the start cannot replace it.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramRecords();
    StartEngine(CardSearch::kNone);
    SetBlockGeometry(360);
    playback.bytesPerFrame = 1;
    FillSoundBuffer(LptDac);
  }
  // The voices are globals that outlive the fixture, while the arrays they point to go with
  // samples_. TearDown runs before the members are destroyed, so the sequencer is set up anew
  // while those arrays still exist.
  void TearDown() override { InitSequencer(); }

  // A sample of exactly `bytes.size()` bytes on the heap, so a read past it is caught.
  std::uint8_t* Sample(const std::vector<std::uint8_t>& bytes) {
    // When the vector grows it moves the unique_ptrs, not the arrays, so pointers handed to
    // earlier voices stay valid.
    samples_.push_back(std::make_unique<std::uint8_t[]>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), samples_.back().get());
    return samples_.back().get();
  }

  // Channel k (0..3) playing `data` at `step`, volume 64, from position 0.
  Voice& Play(int k, const std::vector<std::uint8_t>& data, std::uint16_t step,
              std::uint16_t loopStart = 0, std::uint16_t loopEnd = 0) {
    Voice& voice = voices[k];
    // A whole new Voice clears the position and its fraction, so a second Play on the same channel
    // starts from the first byte again.
    voice = Voice{};
    voice.sampleData = Sample(data);
    voice.dataLength = static_cast<std::uint16_t>(data.size());
    // A loopEnd of 0 means no loop, and the sample then plays to its full length. Otherwise
    // playing turns back at the loop end, even if more data follows.
    voice.end = loopEnd != 0 ? loopEnd : voice.dataLength;
    voice.loopStart = loopStart;
    voice.loopEnd = loopEnd;
    // The step has 8 fraction bits: 256 moves one byte a frame, 0x180 one and a half, 0x300 three.
    voice.step = step;
    voice.volume = 64;
    return voice;
  }

  std::vector<std::int16_t> Slots(int k) const {
    std::vector<std::int16_t> values;
    for (std::uint16_t f = 0; f < playback.framesPerTick; ++f) values.push_back(ScopeValue(f, k));
    return values;
  }

  // The block ConvertBlock wrote last.
  std::vector<std::uint8_t> Converted() const {
    // ConvertBlock names the block it has just filled in currentBlock. Block B begins right after
    // block A's frames, so its offset depends on the frame size; changing the format after a
    // conversion would make this look in the wrong place.
    const std::size_t offset = mixer.currentBlock == OutputBlock::kB ? BlockBOffset() : 0;
    const std::uint8_t* start = soundBuffer.outputArea + offset;
    return {start, start + playback.framesPerTick * playback.bytesPerFrame};
  }

  // Sets the output flags directly, without choosing a device. The caller keeps bytesPerFrame in
  // step with them: one byte, doubled for stereo and doubled again for sixteen bits.
  void Format(bool stereo, bool sixteen, bool swapped, std::uint8_t bytesPerFrame) {
    playback.stereoOutput = stereo;
    playback.sixteenBitOutput = sixteen;
    playback.swappedStereo = swapped;
    playback.bytesPerFrame = bytesPerFrame;
  }

  testing_support::TestMachine t_;
  std::vector<std::unique_ptr<std::uint8_t[]>> samples_;
};

TEST_F(Mixer, FourFullChannelsOfByte127Give8128EachAndTheByte255) {
  // 400 bytes at one byte a frame outlast the 360 frames, so the samples do not end inside the
  // block. A slot is byte times volume: 127 × 64 = 8128.
  for (int k = 0; k < 4; ++k) Play(k, std::vector<std::uint8_t>(400, 127), 256);
  MixBlock();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Slots(k), std::vector<std::int16_t>(360, 8128));

  ConvertBlock();
  EXPECT_EQ(Converted(), std::vector<std::uint8_t>(360, 255)) << "hi(32512) + 128";
  Format(false, true, false, 2);
  // No new mix is needed: the second conversion reads the same scopeSource, now as words. The four
  // channels add up to 4 × 8128 = 32512, which still fits a signed word.
  ConvertBlock();
  const std::vector<std::uint8_t> words = Converted();
  EXPECT_EQ(words[0] | words[1] << 8, 32512);
}

TEST_F(Mixer, SilenceIsByte128OrWord0InEveryFormat) {
  struct Case {
    bool stereo, sixteen, swapped;
    std::uint8_t bytesPerFrame;
    // Eight-bit output is unsigned with its middle at 128, sixteen-bit output is signed around 0.
    // The crossfed eight-bit path has to reach 128 too: with both sides 0, X' = Y' = 49152, and
    // 49152 + 24576 + 24576 = 98304 wraps to 32768, whose high byte is 128.
    std::uint8_t silence;
  };
  const Case cases[] = {{false, false, false, 1, 128},
                        {false, true, false, 2, 0},
                        {true, false, false, 2, 128},
                        {true, false, true, 2, 128},
                        {true, true, false, 4, 0}};
  MixBlock();  // no channel has a sample
  for (const std::uint8_t crossfeed : {0, 1}) {
    settings.stereoMixing = crossfeed;
    for (const Case& c : cases) {
      Format(c.stereo, c.sixteen, c.swapped, c.bytesPerFrame);
      ConvertBlock();
      EXPECT_EQ(Converted(), std::vector<std::uint8_t>(360 * c.bytesPerFrame, c.silence))
          << "stereo " << c.stereo << " sixteen " << c.sixteen << " crossfeed " << int{crossfeed};
    }
  }
}

TEST_F(Mixer, SampleWithoutLoopFillsItsFramesThenZerosAndStaysSilent) {
  Voice& voice = Play(1, std::vector<std::uint8_t>(100, 2), 256);
  MixBlock();
  std::vector<std::int16_t> expected(360, 0);
  // Byte 2 at volume 64 gives 128 for the 100 frames that have data.
  std::fill(expected.begin(), expected.begin() + 100, 128);
  EXPECT_EQ(Slots(1), expected);
  EXPECT_GE(voice.position, 100) << "the position stays at or beyond the end";
  // A second block shows that a finished sample does not start over: its position is already past
  // the end, so no frame gets a value.
  MixBlock();
  EXPECT_EQ(Slots(1), std::vector<std::int16_t>(360, 0));
}

TEST_F(Mixer, LoopWrapsFromTheEndToExactlyTheLoopStart) {
  std::vector<std::uint8_t> data(200);
  for (int i = 0; i < 200; ++i) data[i] = static_cast<std::uint8_t>(i / 2);  // value = index / 2
  Voice& voice = Play(0, data, 0x180, 100, 200);
  // At volume 1 a slot equals the sample byte, so the values tell where the channel was reading.
  voice.volume = 1;
  MixBlock();
  const std::vector<std::int16_t> values = Slots(0);
  // 1.5 bytes a frame: 0, 1.5, 3, ... the frame after the one at 198 lands on 199.5 or 201,
  // and from 200 on the position restarts at 100 with its fraction kept.
  int wraps = 0;
  for (std::size_t f = 1; f < values.size(); ++f) {
    // The data never falls from one byte to the next, so a smaller value can only come from a
    // wrap. The first pass takes 134 frames (133 × 1.5 = 199.5, then 201), later ones 67, which
    // puts the wraps at frames 134, 201, 268 and 335.
    if (values[f] < values[f - 1]) {
      ++wraps;
      EXPECT_EQ(values[f], 50) << "frame " << f << ": restarted at byte 100";
      EXPECT_GE(values[f - 1], 99);
    }
  }
  EXPECT_GE(wraps, 3);
  EXPECT_GE(voice.position, 100);
  EXPECT_LT(voice.position, 200);
}

TEST_F(Mixer, MutedChannelIsSilentAndKeepsItsPosition) {
  std::vector<std::uint8_t> data(2000);
  for (int i = 0; i < 2000; ++i) data[i] = static_cast<std::uint8_t>(i % 100);
  Voice& voice = Play(1, data, 256);
  voice.volume = 1;
  MixBlock();
  EXPECT_EQ(voice.position, 360);
  // Muting is a flag in the sequencer, not a change to the voice, so the volume and position are
  // there when it is lifted.
  sequencer.voiceEnabled[1] = 0;
  MixBlock();
  EXPECT_EQ(Slots(1), std::vector<std::int16_t>(360, 0));
  EXPECT_EQ(voice.position, 360);
  sequencer.voiceEnabled[1] = 1;
  MixBlock();
  // The first block ended at position 360, where the byte is 60. Had the muted block moved the
  // channel on to 720, this would be 20.
  EXPECT_EQ(ScopeValue(0, 1), 360 % 100) << "it goes on where it was";
}

TEST_F(Mixer, EmptyLoopAtTheSampleEndFinishesTheSampleWithoutReadingPastIt) {
  // Loop start = loop end = length: the wrap would restart one byte past the data.
  Voice& voice = Play(2, std::vector<std::uint8_t>(50, 3), 256, 50, 50);
  MixBlock();
  std::vector<std::int16_t> expected(360, 0);
  std::fill(expected.begin(), expected.begin() + 50, 192);
  EXPECT_EQ(Slots(2), expected);
  // Loop points a damaged header could leave beyond the data are never read either.
  voice = Voice{};
  Play(2, std::vector<std::uint8_t>(10, 1), 0x300, 64956, 10);
  // Set after Play, which had put the end at the loop end of 10. At three bytes a frame, frames 0
  // to 3 read bytes 0, 3, 6 and 9; the next step, to 12, is already beyond the ten bytes although
  // the end says 400.
  voices[2].end = 400;
  MixBlock();
  EXPECT_EQ(ScopeValue(0, 2), 64);
}

struct StereoCase {
  std::int16_t c1, c2, c3, c4;
  bool swapped;
  bool crossfeed;
  // The two output bytes of the frame in the order they lie in memory, not as left and right.
  std::uint8_t first, second;
};

class StereoBytes : public Mixer, public ::testing::WithParamInterface<StereoCase> {};

// Writes frame 0 of scopeSource by hand, so only ConvertBlock is under test. Without swapping, the
// right side comes first. Uncrossed, a side is doubled before its high byte is taken: L = 8128
// gives 16256, high byte 63, plus 128 = 191. Two channels at -8192 give -32768, the lowest value,
// and byte 0.
TEST_P(StereoBytes, SidesComeInTheFormatsOrder) {
  const StereoCase& c = GetParam();
  const std::int16_t values[4] = {c.c1, c.c2, c.c3, c.c4};
  for (int k = 0; k < 4; ++k) {
    // A frame of scopeSource is four 16-bit slots, low byte first, one per channel: 8 bytes.
    std::uint8_t* slot = soundBuffer.scopeSource + 2 * k;
    slot[0] = static_cast<std::uint8_t>(values[k]);
    slot[1] = static_cast<std::uint8_t>(values[k] >> 8);
  }
  settings.stereoMixing = c.crossfeed;
  Format(true, false, c.swapped, 2);
  ConvertBlock();
  const std::vector<std::uint8_t> out = Converted();
  EXPECT_EQ(out[0], c.first);
  EXPECT_EQ(out[1], c.second);
}

// L = c1 + c4, R = c2 + c3. Crossfed, with X' = X − 16384 and Y' = Y − 16384 (logical shifts):
// first hi(X' + X'/2 + Y'/2), second hi(3 × (Y'/2) + X'/2).
INSTANTIATE_TEST_SUITE_P(Mixer, StereoBytes,
                         ::testing::Values(StereoCase{8128, 0, 0, 0, false, false, 128, 191},
                                           StereoCase{8128, 0, 0, 0, true, false, 191, 128},
                                           // X = R = 0, Y = L = 8128: X' = 49152, Y' = 57280:
                                           // 49152 + 24576 + 28640 = 102368 → 36832 → 0x8F; 3 ×
                                           // 28640 + 24576 = 110496 → 44960 → 0xAF.
                                           StereoCase{8128, 0, 0, 0, false, true, 0x8F, 0xAF},
                                           StereoCase{8128, 0, 0, 0, true, true, 0xAF, 0x8F},
                                           StereoCase{-8192, 0, 0, -8192, false, false, 128, 0}));

// The first case, 3 and 5, gives 3 + 1 + 2 = 6 and 3 × 2 + 1 = 7. For -3 the shift rounds down to
// -2: -3 - 2 + 2 = -3. The last case sums to 32768 and wraps to -32768; nothing is clipped.
TEST_F(Mixer, CrossfedSixteenBitStereoFollowsTheShiftsExactly) {
  struct Case {
    std::int16_t left, right;
    std::int16_t first, second;
  };
  // First X + (X >> 1) + (Y >> 1), second 3 × (Y >> 1) + (X >> 1), arithmetic shifts: an odd
  // right side gives one less than R + R/2 + L/2 would.
  const Case cases[] = {
      {3, 5, 6, 7}, {-3, 5, -3, 4}, {8000, -7999, 8000, -8000}, {16384, 16384, -32768, -32768}};
  settings.stereoMixing = 1;
  Format(true, true, false, 4);
  for (const Case& c : cases) {
    std::uint8_t* frame = soundBuffer.scopeSource;
    // Channel 1 alone carries the left side and channel 2 the right, so the sums c1 + c4 and c2 +
    // c3 are exactly the case's values.
    const std::int16_t values[4] = {c.left, c.right, 0, 0};
    for (int k = 0; k < 4; ++k) {
      frame[2 * k] = static_cast<std::uint8_t>(values[k]);
      frame[2 * k + 1] = static_cast<std::uint8_t>(values[k] >> 8);
    }
    ConvertBlock();
    const std::vector<std::uint8_t> out = Converted();
    // The bytes are joined as a number from 0 to 65535; the cast brings back the sign, so 65533
    // reads as -3.
    EXPECT_EQ(static_cast<std::int16_t>(out[0] | out[1] << 8), c.first) << c.left << "," << c.right;
    EXPECT_EQ(static_cast<std::int16_t>(out[2] | out[3] << 8), c.second)
        << c.left << "," << c.right;
  }
}

// Every frame of an odd-sized block, with sums that wrap around 16 bits: L = c1 + c4 and
// R = c2 + c3, doubled in stereo, added in mono.
TEST_F(Mixer, SixteenBitFramesAreTheSidesSumsWrappedInEveryFrame) {
  SetBlockGeometry(361);
  // A fixed seed gives the same words on each run. The upper half of the state is used because the
  // low bits of such a generator repeat after short periods.
  std::uint32_t state = 11;
  std::vector<std::uint16_t> words(4 * 361);
  for (std::size_t i = 0; i < words.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    words[i] = static_cast<std::uint16_t>(state >> 16);
    soundBuffer.scopeSource[2 * i] = static_cast<std::uint8_t>(words[i]);
    soundBuffer.scopeSource[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  for (const bool stereo : {true, false}) {
    Format(stereo, true, false, stereo ? 4 : 2);
    ConvertBlock();
    const std::vector<std::uint8_t> out = Converted();
    for (std::size_t f = 0; f < 361; ++f) {
      // The addition is done in int, so the cast is what wraps the sum to 16 bits, as the mixer's
      // own sums do.
      const auto left = static_cast<std::uint16_t>(words[4 * f] + words[4 * f + 3]);
      const auto right = static_cast<std::uint16_t>(words[4 * f + 1] + words[4 * f + 2]);
      const std::size_t at = f * (stereo ? 4 : 2);
      if (stereo) {
        // Stereo doubles because a side holds two channels: at full level 2 × 2 × 8128 = 32512,
        // the same peak as four channels added in mono.
        ASSERT_EQ(out[at] | out[at + 1] << 8, static_cast<std::uint16_t>(2 * left)) << f;
        ASSERT_EQ(out[at + 2] | out[at + 3] << 8, static_cast<std::uint16_t>(2 * right)) << f;
      } else {
        ASSERT_EQ(out[at] | out[at + 1] << 8, static_cast<std::uint16_t>(left + right)) << f;
      }
    }
  }
}

TEST_F(Mixer, BlocksAlternateAndTheReadPositionFollowsThePassToggle) {
  EXPECT_EQ(passToggle, 0);
  MixBlock();
  EXPECT_EQ(passToggle, 3);
  // The device reads one block while ConvertBlock fills the other: with the read position at 0 in
  // block A, the conversion goes to B.
  EXPECT_EQ(mixer.readPosition, 0) << "after a start the device plays block A";
  ConvertBlock();
  EXPECT_EQ(mixer.currentBlock, OutputBlock::kB);
  MixBlock();
  EXPECT_EQ(passToggle, 0);
  // Block B starts after 360 frames of one byte.
  EXPECT_EQ(mixer.readPosition, 360);
  ConvertBlock();
  EXPECT_EQ(mixer.currentBlock, OutputBlock::kA);
}

TEST(SoundBuffer, TheOutputAreaNeverCrossesA64KiBPage) {
  struct Case {
    std::uint16_t paragraphsBefore;  // conventional memory taken before the engine's start
    bool secondHalf;
  };
  // The first free segment is 2000h: at 2F9Ch the first half (2F9C0h..3167Fh) crosses 30000h.
  const Case cases[] = {{0, false}, {0x0F9C, true}, {0x0FFF, true}, {0x1000, false}};
  for (const Case& c : cases) {
    testing_support::TestMachine t;
    if (c.paragraphsBefore != 0) {
      // Taken before the engine starts, so the sound buffer lands that many paragraphs higher.
      ASSERT_TRUE(pc::dos::AllocateParagraphs(c.paragraphsBefore).ok());
    }
    EngineDefaults();
    EngineStartup();
    const std::uint32_t start = std::uint32_t{soundBuffer.segment} << 4;
    const std::uint32_t output = soundBuffer.outputAreaAddress;
    // The buffer has two halves of kSoundAreaBytes, and the second becomes the output area when
    // the first would cross a page. From 2F9C0h the second half starts at 31680h.
    EXPECT_EQ(output, c.secondHalf ? start + kSoundAreaBytes : start) << c.paragraphsBefore;
    // Equal upper 16 bits of the first and last byte mean one page. The PC's DMA controller needs
    // this, as it does not carry from the 16-bit address into the page register.
    EXPECT_EQ(output >> 16, (output + kSoundAreaBytes - 1) >> 16);
    EXPECT_EQ(soundBuffer.outputArea, t.machine().memory().Pointer(output, kSoundAreaBytes));
    // scopeSource takes whichever half the output area leaves free.
    EXPECT_EQ(soundBuffer.scopeSource,
              t.machine().memory().Pointer(c.secondHalf ? start : start + kSoundAreaBytes, 1));
  }
}

}  // namespace
