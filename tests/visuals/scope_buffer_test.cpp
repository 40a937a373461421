// The line-in source of the scope buffer: the sampler's unsigned bytes on the mixer's scale in
// the slots the channels would fill, and a wait for the block that never holds the program.
#include "visuals/scope_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "support/test_machine.h"

namespace {

// A frame is four signed 16-bit slots, low byte first, 8 bytes in all: slot 3 of frame 2 starts at
// byte 22.
std::int16_t Slot(const std::vector<std::uint8_t>& buffer, int frame, int slot) {
  const std::size_t at = 8 * static_cast<std::size_t>(frame) + 2 * static_cast<std::size_t>(slot);
  return static_cast<std::int16_t>(buffer[at] | buffer[at + 1] << 8);
}

class LineInSource : public ::testing::Test {
 protected:
  // InitLineIn comes first so that it cannot undo the state set after it. The 0xFF fill makes an
  // untouched slot read -1, which no scaled sample gives, as those are multiples of 64.
  void SetUp() override {
    InitLineIn();
    playing = false;
    lineInMode = true;
    lineInBlock.samples = samples_.data();
    buffer_.assign(kScopeBufferBytes, 0xFF);
  }
  // lineInBlock is global and points into samples_, which ends with the fixture, so the line-in
  // state is initialised again after each test.
  void TearDown() override { InitLineIn(); }

  testing_support::TestMachine t_;
  std::array<std::uint8_t, kLineInBufferBytes> samples_{};
  std::vector<std::uint8_t> buffer_;
};

// A byte b becomes (b - 127) · 64, limited to 8128: 0 gives -8128, 128 gives 64, 1 gives -8064,
// and 255 would give 8192 but is cut to the limit.
TEST_F(LineInSource, StereoBytesGoToTheSlotsOfTheirSideOnTheMixersScale) {
  // First byte: slots 0 and 3 (channels 1 and 4); second: slots 1 and 2. 254 and 255 both
  // give 8128.
  const std::uint8_t bytes[] = {0, 255, 127, 128, 254, 1};
  std::copy(std::begin(bytes), std::end(bytes), samples_.begin());
  lineInBlock.frames = 3;
  lineInBlock.stereo = true;
  lineInBlock.ready = true;
  playback.tickCredit = 0;
  FillScopeBuffer(buffer_.data());
  const std::int16_t expected[3][2] = {{-8128, 8128}, {0, 64}, {8128, -8064}};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Slot(buffer_, f, 0), expected[f][0]);
    EXPECT_EQ(Slot(buffer_, f, 3), expected[f][0]);
    EXPECT_EQ(Slot(buffer_, f, 1), expected[f][1]);
    EXPECT_EQ(Slot(buffer_, f, 2), expected[f][1]);
  }
  EXPECT_EQ(Slot(buffer_, 3, 0), -1) << "frames beyond the block keep their contents";
  // Taking a block clears ready, so the next call waits for a new one, and adds 4 to the tick
  // credit.
  EXPECT_FALSE(lineInBlock.ready);
  EXPECT_EQ(playback.tickCredit, 4);
}

// Mono has one byte a frame, so the second byte belongs to frame 1: 200 gives 4672 and 100 gives
// -1728.
TEST_F(LineInSource, AMonoByteFillsAllFourSlots) {
  samples_[0] = 200;
  samples_[1] = 100;
  lineInBlock.frames = 2;
  lineInBlock.stereo = false;
  lineInBlock.ready = true;
  FillScopeBuffer(buffer_.data());
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(Slot(buffer_, 0, slot), (200 - 127) * 64);
    EXPECT_EQ(Slot(buffer_, 1, slot), (100 - 127) * 64);
  }
}

TEST_F(LineInSource, ABlockThatNeverComesCostsAFewTimerTicksAtMost) {
  samples_.fill(0x80);
  lineInBlock.frames = 220;
  lineInBlock.stereo = true;
  lineInBlock.ready = false;
  const pc::TimeNs start = t_.machine().clock().Now();
  FillScopeBuffer(buffer_.data());
  // The wait is measured on the emulated machine's clock: three timer ticks of about 55 ms, 165 ms
  // in all.
  EXPECT_LE(t_.machine().clock().Now() - start, 3 * 55 * pc::kNsPerMillisecond);
  // Frame 219 is the last of the 220, so the whole block is converted although ready was never
  // set; 80h gives 64.
  EXPECT_EQ(Slot(buffer_, 219, 2), 64) << "the buffer as it stands";
}

}  // namespace
