#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "host/audio/drop_outs.h"
#include "host/audio/resampler.h"
#include "host/audio/spsc_ring.h"

namespace host {
namespace {

TEST(SpscRing, FillsToCapacityAndWrapsAround) {
  SpscRing<int> ring(5);
  EXPECT_EQ(ring.Capacity(), 8u);
  std::vector<int> in{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.Push(in), 6u);
  std::vector<int> out(4);
  EXPECT_EQ(ring.Pop(out), 4u);
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4}));
  // Past the end of the storage: 2 left + 6 new fill it, the rest does not fit.
  std::vector<int> more{7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(ring.Push(more), 6u);
  EXPECT_EQ(ring.Size(), 8u);
  std::vector<int> all(10);
  EXPECT_EQ(ring.Pop(all), 8u);
  all.resize(8);
  EXPECT_EQ(all, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(ring.Pop(all), 0u);
  EXPECT_EQ(ring.Popped(), 12u);
  EXPECT_EQ(ring.Pushed(), 12u);
}

// One thread writes a counting sequence in uneven pieces, the other reads in other pieces:
// every value arrives once, in order.
TEST(SpscRing, TwoThreadsPassEveryItemInOrder) {
  constexpr std::uint32_t kItems = 2'000'000;
  SpscRing<std::uint32_t> ring(1024);
  std::thread producer([&ring] {
    std::vector<std::uint32_t> piece;
    std::uint32_t next = 0;
    std::size_t size = 1;
    while (next < kItems) {
      piece.clear();
      for (std::size_t i = 0; i < size && next + i < kItems; ++i)
        piece.push_back(next + static_cast<std::uint32_t>(i));
      std::size_t done = 0;
      while (done < piece.size()) {
        done += ring.Push(std::span<const std::uint32_t>(piece).subspan(done));
        if (done < piece.size()) std::this_thread::yield();
      }
      next += static_cast<std::uint32_t>(piece.size());
      size = size % 700 + 37;
    }
  });
  std::vector<std::uint32_t> out(333);
  std::uint32_t expected = 0;
  bool inOrder = true;
  while (expected < kItems) {
    const std::size_t got = ring.Pop(out);
    for (std::size_t i = 0; i < got; ++i) inOrder = inOrder && out[i] == expected++;
    if (got == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ring.Size(), 0u);
}

TEST(Resampler, TakesTheRightNumberOfFramesAndKeepsTheWaveform) {
  for (const int outRate : {44'100, 48'000, 22'050, 96'000}) {
    SCOPED_TRACE(outRate);
    Resampler resampler(48'000, outRate);
    // A 1 kHz sine at 48 kHz, taken in device-sized pieces for a second.
    std::vector<StereoFrame> in;
    for (int i = 0; i < 48'000 + 4096; ++i) {
      const auto v =
          static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * M_PI * 1000 * i / 48000.0)));
      in.push_back(StereoFrame{v, static_cast<std::int16_t>(-v)});
    }
    std::size_t taken = 0;
    std::vector<StereoFrame> out;
    std::vector<StereoFrame> piece(512);
    for (int produced = 0; produced < outRate; produced += 512) {
      const std::size_t need = resampler.InputFor(piece.size());
      resampler.Run(std::span<const StereoFrame>(in).subspan(taken, need), piece);
      taken += need;
      out.insert(out.end(), piece.begin(), piece.end());
    }
    // As many input frames as the output's time holds, give or take one output's worth.
    EXPECT_NEAR(static_cast<double>(taken), out.size() * 48000.0 / outRate, 48000.0 / outRate + 1);
    // Each output frame is the sine at its own time (one input frame late), within the error
    // of a straight line between samples.
    double worst = 0;
    for (std::size_t j = 10; j < out.size(); ++j) {
      const double t = static_cast<double>(j) / outRate - 1.0 / 48000;
      const double want = 10000 * std::sin(2 * M_PI * 1000 * t);
      worst = std::max(worst, std::abs(out[j].left - want));
      ASSERT_LE(std::abs(out[j].right + out[j].left), 1) << "the channels stay apart";
    }
    EXPECT_LT(worst, 60.0);
  }
}

}  // namespace
}  // namespace host

TEST(DropOuts, AGapInSoundCountsOnceAndAGapInSilenceNotAtAll) {
  host::DropOuts dropOuts;
  const host::StereoFrame sound{1200, -800};
  dropOuts.Account(256, 256, {});  // the machine starting: nothing yet, in silence
  dropOuts.Account(256, 0, {});    // silence played
  dropOuts.Account(256, 40, {});   // short in silence
  EXPECT_EQ(dropOuts.Count(), 0u);
  dropOuts.Account(256, 0, sound);    // music
  dropOuts.Account(256, 100, sound);  // short in sound: heard
  dropOuts.Account(256, 256, sound);  // and the next call finds nothing: the same gap
  dropOuts.Account(256, 0, sound);    // the machine caught up
  EXPECT_EQ(dropOuts.Count(), 1u);
  EXPECT_EQ(dropOuts.Frames(), 356u);
  dropOuts.Account(256, 56, sound);  // some again, then short again: a second gap
  dropOuts.Account(256, 0, sound);
  dropOuts.Account(256, 1, sound);  // a single frame missing is heard too
  EXPECT_EQ(dropOuts.Count(), 3u);
  EXPECT_EQ(dropOuts.Frames(), 413u);
}
