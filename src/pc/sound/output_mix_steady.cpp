// The speakers' steady case: a DAC's run of changes no faster than the stream, while every
// other source holds its level. Each output sample then holds at most one change, so it is the
// level it began with over the whole period plus the step of that change over the part after
// it: no branch on where the change falls, and the same sums (so the same samples) as the
// general loop of RunGroup.
#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/sound/output_mix.h"
#include "pc/sound/output_mix_math.h"

// x86 processors with AVX2 run the vectorised loops in 256-bit registers; an attribute, so
// only a macro can leave it out elsewhere.
#if defined(__x86_64__) || defined(__i386__)
#define ONDASCOPE_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define ONDASCOPE_AVX2_CLONE
#endif

namespace pc {

namespace {

// Changes at least this far apart fall into different output samples (a period is 20,833⅓ ns).
constexpr TimeNs kMinSpacingNs = 20'834;
constexpr std::int64_t kPeriod = 3 * kNsPerSecond / OutputMix::kRateHz;  // in thirds of a ns

// The whole output samples of a run of changes that end by the last change.
struct SteadyRun {
  const TimeNs* times;
  const std::int32_t* groupLeft;  // the groups' levels after each change
  const std::int32_t* groupRight;
  std::int64_t acLeft;  // what the AC groups add to each sample
  std::int64_t acRight;
  std::int64_t last;      // the last change, in thirds of a nanosecond
  std::int64_t boundary;  // the end of the next sample
  std::int32_t levelLeft;
  std::int32_t levelRight;
  std::size_t k;  // the next change

  std::size_t Count(std::size_t room) const {
    if (boundary > last) return 0;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(room), (last - boundary) / kPeriod + 1));
  }

  // Up to `room` samples into `out`; answers how many.
  std::size_t Render(std::int16_t* out, std::size_t room) {
    const std::size_t count = Count(room);
    std::int64_t b = boundary;
    std::int64_t l = levelLeft;
    std::int64_t r = levelRight;
    std::size_t c = k;
    for (std::size_t n = 0; n < count; ++n) {
      const std::int64_t t = times[c] * 3;
      const bool changes = t < b;
      const std::int64_t after = changes ? b - t : 0;
      const std::int64_t nextLeft = groupLeft[c];
      const std::int64_t nextRight = groupRight[c];
      out[2 * n] = Clip(AverageOver(l * kPeriod + (nextLeft - l) * after, kPeriod) + acLeft);
      out[2 * n + 1] = Clip(AverageOver(r * kPeriod + (nextRight - r) * after, kPeriod) + acRight);
      l = changes ? nextLeft : l;
      r = changes ? nextRight : r;
      c += changes;
      b += kPeriod;
    }
    boundary = b;
    levelLeft = static_cast<std::int32_t>(l);
    levelRight = static_cast<std::int32_t>(r);
    k = c;
    return count;
  }
};

// The same when every level is a 16-bit value and the AC groups add nothing, taken change by
// change rather than sample by sample: each change falls into a sample of its own, which
// mixes the levels before and after it; the samples between hold the level. The arithmetic of
// a piece's changes has no dependencies from one change to the next, so it goes first, in a
// loop the compiler can vectorise; then the samples are placed.
//
// Levels are offset by 32,768 so that every sum is an unsigned 32-bit number below
// 65,536 × 62,500, and AverageOver's rounding (half away from zero) becomes rounding half up,
// or half down below the offset zero.
struct SixteenBitChanges {
  static constexpr std::uint32_t kPeriod32 = static_cast<std::uint32_t>(kPeriod);
  static constexpr std::uint32_t kOffset = 32'768;
  // A piece's changes must lie within this much of the origin for their offsets to fit.
  static constexpr std::int64_t kMaxSpan = std::int64_t{1} << 31;

  static std::uint32_t Mean(std::uint32_t area) {
    constexpr std::uint32_t kZero = kOffset * kPeriod32;
    return (area + kPeriod32 / 2 - (area < kZero ? 1u : 0u)) / kPeriod32;
  }
  // A stream frame, left and right as they lie in memory, from offset values.
  static std::uint32_t Frame(std::uint32_t left, std::uint32_t right) {
    const std::uint32_t l = (left - kOffset) & 0xFFFF;
    const std::uint32_t r = (right - kOffset) & 0xFFFF;
    if constexpr (std::endian::native == std::endian::little) {
      return l | r << 16;
    } else {
      return l << 16 | r;
    }
  }

  // Where each change falls (its sample, counted from the origin's), that sample's frame, and
  // the frame of the level after it. `previous` holds the levels before each change: the
  // run's, then each change's.
  ONDASCOPE_AVX2_CLONE static void Place(const TimeNs* __restrict times,
                                         const std::int32_t* __restrict previousLeft,
                                         const std::int32_t* __restrict previousRight,
                                         const std::int32_t* __restrict left,
                                         const std::int32_t* __restrict right, std::size_t count,
                                         std::int64_t origin, std::uint32_t* __restrict samples,
                                         std::uint32_t* __restrict mixed,
                                         std::uint32_t* __restrict held) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto offset = static_cast<std::uint32_t>(times[i] * 3 - origin);
      const std::uint32_t sample = offset / kPeriod32;
      const std::uint32_t after = (sample + 1) * kPeriod32 - offset;
      const std::uint32_t fromLeft = static_cast<std::uint32_t>(previousLeft[i]) + kOffset;
      const std::uint32_t toLeft = static_cast<std::uint32_t>(left[i]) + kOffset;
      const std::uint32_t fromRight = static_cast<std::uint32_t>(previousRight[i]) + kOffset;
      const std::uint32_t toRight = static_cast<std::uint32_t>(right[i]) + kOffset;
      samples[i] = sample;
      mixed[i] = Frame(Mean(fromLeft * kPeriod32 + (toLeft - fromLeft) * after),
                       Mean(fromRight * kPeriod32 + (toRight - fromRight) * after));
      held[i] = Frame(toLeft, toRight);
    }
  }
};

bool Fits16(std::int64_t level) {
  return level >= -32768 && level <= 32767;
}

}  // namespace

bool OutputMix::Spaced(std::span<const TimeNs> times, const RunFacts& facts) {
  if (facts.minSpacingNs >= kMinSpacingNs) return true;
  bool close = false;
  for (std::size_t k = 1; k < times.size(); ++k) close |= times[k] - times[k - 1] < kMinSpacingNs;
  return !close;
}

// Whether the other groups' share of every output sample is known without rendering it: their
// levels have been constant since the sample under way began, the AC groups' high-pass has
// settled (its state no longer moves and it passes 0) and the cone rests.
bool OutputMix::OthersSteady(int other) const {
  if (cone_.active()) return false;
  const std::int64_t began = nextBoundary3_ - kPeriod3;
  for (int group = other; group < other + 2; ++group) {
    const std::int64_t level = levels_[group];
    if (areas_[group] != level * (rendered3_ - began)) return false;
    if (other != kAcLeft || !acCoupling_) continue;
    if (!highPass_[group - kAcLeft].SettledAt(static_cast<std::int32_t>(level))) return false;
  }
  return true;
}

ONDASCOPE_AVX2_CLONE void OutputMix::CoupleFramesVectorised(std::int16_t* frames, std::size_t count,
                                                            std::int32_t directLeft,
                                                            std::int32_t directRight) {
  // Four frames, left and right, in one register: eight 32-bit lanes, or eight 16-bit ones.
  using Lanes = std::int32_t __attribute__((vector_size(32)));
  using Levels = std::int16_t __attribute__((vector_size(16)));
  constexpr int kFrames = 4;
  HighPass& left = highPass_[0];
  HighPass& right = highPass_[1];
  constexpr int kGroup = HighPass::kGroup;
  // The frames are 16-bit levels, which keep the low-pass within 2^27 and its step a frame
  // small: the running sum of its steps over a group fits 32 bits.
  const auto small = [](const HighPass& f) {
    constexpr std::int64_t kLow = std::int64_t{1} << 28;
    return f.previous > -kLow && f.previous < kLow && f.current > -kLow && f.current < kLow;
  };
  // A pair of values, one a side, in every frame of a register.
  const Lanes kLeft = {1, 0, 1, 0, 1, 0, 1, 0};
  const Lanes kRight = {0, 1, 0, 1, 0, 1, 0, 1};
  const Lanes direct = kLeft * directLeft + kRight * directRight;
  const Lanes kPlace = {0, 0, 1, 1, 2, 2, 3, 3};  // each lane's frame in its register
  const Lanes kLeast = Lanes{} - 32768;
  const Lanes kMost = Lanes{} + 32767;
  std::size_t n = 0;
  while (n < count) {
    if (!small(left) || !small(right)) {  // never with 16-bit levels; exact all the same
      frames[2 * n] = Clip(static_cast<std::int64_t>(left.Step(frames[2 * n])) + directLeft);
      frames[2 * n + 1] =
          Clip(static_cast<std::int64_t>(right.Step(frames[2 * n + 1])) + directRight);
      ++n;
      continue;
    }
    // Both sides are stepped together, so they are always at the same place of their groups:
    // the frames up to the end of the group under way, or of the call, in one go.
    const int at = left.phase;
    const int many = static_cast<int>(std::min<std::size_t>(kGroup - at, count - n));
    const Lanes step = kLeft * static_cast<std::int32_t>(left.FrameStep()) +
                       kRight * static_cast<std::int32_t>(right.FrameStep());
    // The low-pass under each lane, before its final shift.
    Lanes low = kLeft * static_cast<std::int32_t>(left.LowBefore(at)) +
                kRight * static_cast<std::int32_t>(right.LowBefore(at)) + step * kPlace;
    Lanes sums = {};
    // Inlined, so that it takes the processor's registers of the clone it is in.
    const auto couple = [&](Levels & levels, const Lanes& under) __attribute__((always_inline)) {
      const Lanes x = __builtin_convertvector(levels, Lanes);
      sums += x;
      Lanes y = x + direct - (under >> HighPass::kFraction);
      y = y < kLeast ? kLeast : y;
      y = y > kMost ? kMost : y;
      levels = __builtin_convertvector(y, Levels);
    };
    // Two registers a turn, the loop's own work shared by eight frames; the rest one register
    // at a time through a padded copy, whose zeros add nothing to the sums.
    const Lanes by = step * kFrames;
    std::int16_t* group = frames + 2 * n;
    int k = 0;
    for (; k + 2 * kFrames <= many; k += 2 * kFrames, group += 4 * kFrames) {
      Levels first;
      Levels second;
      std::memcpy(&first, group, sizeof first);
      std::memcpy(&second, group + 2 * kFrames, sizeof second);
      couple(first, low);
      couple(second, low + by);
      std::memcpy(group, &first, sizeof first);
      std::memcpy(group + 2 * kFrames, &second, sizeof second);
      low += by + by;
    }
    for (; k < many; k += kFrames, group += 2 * kFrames, low += by) {
      const auto in = static_cast<std::size_t>(2 * std::min(kFrames, many - k));
      Levels levels = {};
      std::memcpy(&levels, group, in * sizeof(std::int16_t));
      couple(levels, low);
      std::memcpy(group, &levels, in * sizeof(std::int16_t));
    }
    left.sum += sums[0] + sums[2] + sums[4] + sums[6];
    right.sum += sums[1] + sums[3] + sums[5] + sums[7];
    left.phase += many;
    right.phase += many;
    if (left.phase == kGroup) {
      left.EndGroup();
      right.EndGroup();
    }
    n += static_cast<std::size_t>(many);
  }
}

void OutputMix::CoupleFrames(std::int16_t* frames, std::size_t count, std::int32_t directLeft,
                             std::int32_t directRight) {
  CoupleFramesVectorised(frames, count, directLeft, directRight);
}

std::size_t OutputMix::RunSteady(SourceId left, SourceId right, std::span<const TimeNs> times,
                                 std::span<const std::int32_t> leftLevels,
                                 std::span<const std::int32_t> rightLevels, std::size_t i,
                                 std::size_t end, const RunFacts& facts, int own, int other) {
  const std::size_t start = i;
  Source& l = sources_[left];
  Source& r = sources_[right];
  const bool same = left == right;
  const auto [lToLeft, lToRight, rToLeft, rToRight] = RouteOf(left, right);
  // The other direct sources' share, which stays as it is.
  const std::int64_t restLeft = levels_[own] - lToLeft * l.level - rToLeft * r.level;
  const std::int64_t restRight = levels_[own + 1] - lToRight * l.level - rToRight * r.level;
  // An AC run's own samples are rendered unfiltered, then coupled frame by frame with the
  // direct groups' share; a direct run's only constant share is an unfiltered AC group's.
  const bool coupled = own == kAcLeft && acCoupling_;
  const std::int64_t shareLeft = acCoupling_ ? 0 : levels_[other];
  const std::int64_t shareRight = acCoupling_ ? 0 : levels_[other + 1];
  const auto directLeft = static_cast<std::int32_t>(levels_[kDirectLeft]);
  const auto directRight = static_cast<std::int32_t>(levels_[kDirectRight]);
  // A stereo DAC alone (a mono one has the same levels on both sources): the groups' levels are
  // the sources' own.
  const bool alone = !same && lToLeft == 1 && lToRight == 0 && rToLeft == 0 && rToRight == 1 &&
                     restLeft == 0 && restRight == 0;

  constexpr std::size_t kPiece = 256;
  std::int32_t ownLeft[kPiece];
  std::int32_t ownRight[kPiece];
  SteadyRun run{times.data(),
                ownLeft,
                ownRight,
                shareLeft,
                shareRight,
                0,
                nextBoundary3_,
                static_cast<std::int32_t>(levels_[own]),
                static_cast<std::int32_t>(levels_[own + 1]),
                0};
  std::int64_t rendered = rendered3_;
  std::int64_t areaLeft = areas_[own];
  std::int64_t areaRight = areas_[own + 1];
  // Finished frames wait for the coupling from `uncoupled` on and are coupled together, before
  // the block goes out and at the end of the run: few calls, few frames stepped one at a time.
  std::size_t uncoupled = blockUsed_;
  const auto couple = [&] {
    if (coupled && blockUsed_ > uncoupled) {
      CoupleFrames(block_.data() + uncoupled, (blockUsed_ - uncoupled) / 2, directLeft,
                   directRight);
    }
    uncoupled = blockUsed_;
  };
  const auto finished = [&](std::size_t samples) {
    blockUsed_ += 2 * samples;
    frames_ += static_cast<std::int64_t>(samples);
    if (blockUsed_ >= blockSamples_) {
      couple();
      if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockSamples_));
      blockUsed_ = 0;
      uncoupled = 0;
    }
  };

  // The whole samples from run.boundary's up to the last change of the piece, whose changes
  // from `k` on are 16-bit levels; answers the first change left for later.
  const auto renderSixteen = [&](std::size_t k, std::size_t count) {
    const std::int64_t origin = run.boundary - kPeriod;
    const std::size_t placed = count - k;
    std::int32_t fromLeft[kPiece];
    std::int32_t fromRight[kPiece];
    fromLeft[0] = run.levelLeft;
    fromRight[0] = run.levelRight;
    std::copy(run.groupLeft + k, run.groupLeft + count - 1, fromLeft + 1);
    std::copy(run.groupRight + k, run.groupRight + count - 1, fromRight + 1);
    std::uint32_t samples[kPiece];
    std::uint32_t mixed[kPiece];
    std::uint32_t held[kPiece];
    SixteenBitChanges::Place(run.times + k, fromLeft, fromRight, run.groupLeft + k,
                             run.groupRight + k, placed, origin, samples, mixed, held);

    const auto total = static_cast<std::size_t>((run.last - run.boundary) / kPeriod + 1);
    std::uint32_t hold = SixteenBitChanges::Frame(
        static_cast<std::uint32_t>(run.levelLeft) + SixteenBitChanges::kOffset,
        static_cast<std::uint32_t>(run.levelRight) + SixteenBitChanges::kOffset);
    std::size_t next = 0;  // samples counted from the origin's, changes from k
    std::size_t c = 0;
    while (next < total) {
      const std::size_t first = next;
      const std::size_t stop = std::min(total, first + (blockSamples_ - blockUsed_) / 2);
      std::int16_t* const out = block_.data() + blockUsed_;
      const auto put = [out](std::size_t at, std::uint32_t frame) {
        std::memcpy(out + 2 * at, &frame, sizeof frame);
      };
      const std::size_t below =
          static_cast<std::size_t>(std::lower_bound(samples + c, samples + placed, stop) - samples);
      for (; c < below; ++c) {
        // The samples before the change's hold the level; the one after it holds the new
        // level unless the next change falls there (at the stream's rate or above, no sample
        // is left between two changes). That one may lie past the block, in its spare frame.
        const std::size_t at = samples[c] - first;
        for (; next < samples[c]; ++next) put(next - first, hold);
        put(at, mixed[c]);
        hold = held[c];
        put(at + 1, hold);
        next = samples[c] + 2;
      }
      for (next = std::min(next, stop); next < stop; ++next) put(next - first, hold);
      finished(stop - first);
    }
    run.boundary += static_cast<std::int64_t>(total) * kPeriod;
    if (c > 0) {
      run.levelLeft = run.groupLeft[k + c - 1];
      run.levelRight = run.groupRight[k + c - 1];
    }
    return k + c;
  };

  while (i < end) {
    const std::size_t count = std::min(kPiece, end - i);
    const std::int32_t* groupLeft = leftLevels.data() + i;
    const std::int32_t* groupRight = rightLevels.data() + i;
    std::int64_t lowest = std::min(run.levelLeft, run.levelRight);
    std::int64_t highest = std::max(run.levelLeft, run.levelRight);
    if (alone && facts.sixteenBit) {
      // Nothing to find out.
    } else if (alone) {
      std::int32_t low = 0;
      std::int32_t high = 0;
      for (std::size_t k = 0; k < count; ++k) {
        low = std::min(low, std::min(groupLeft[k], groupRight[k]));
        high = std::max(high, std::max(groupLeft[k], groupRight[k]));
      }
      lowest = std::min<std::int64_t>(lowest, low);
      highest = std::max<std::int64_t>(highest, high);
    } else {
      for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t changeLeft = groupLeft[k];
        const std::int64_t changeRight = same ? 0 : groupRight[k];
        const std::int64_t toLeft = restLeft + lToLeft * changeLeft + rToLeft * changeRight;
        const std::int64_t toRight = restRight + lToRight * changeLeft + rToRight * changeRight;
        ownLeft[k] = static_cast<std::int32_t>(toLeft);
        ownRight[k] = static_cast<std::int32_t>(toRight);
        lowest = std::min(lowest, std::min(toLeft, toRight));
        highest = std::max(highest, std::max(toLeft, toRight));
      }
      groupLeft = ownLeft;
      groupRight = ownRight;
    }
    run.times = times.data() + i;
    run.groupLeft = groupLeft;
    run.groupRight = groupRight;
    const bool sixteen = Fits16(lowest) && Fits16(highest) && run.acLeft == 0 && run.acRight == 0;
    // The coupling must see the samples before they are clipped.
    if (coupled && !sixteen) break;

    std::size_t k = 0;
    // Changes at or before the rendered moment take effect at once.
    for (; k < count && run.times[k] * 3 <= rendered; ++k) {
      run.levelLeft = groupLeft[k];
      run.levelRight = groupRight[k];
    }
    run.last = run.times[count - 1] * 3;
    if (k < count && run.boundary <= run.last) {
      // The sample under way: what it holds so far, then up to its end.
      const std::int64_t b = run.boundary;
      const std::int64_t t = run.times[k] * 3;
      const bool inside = t < b;
      const std::int64_t split = inside ? t : b;
      block_[blockUsed_] = Clip(
          AverageOver(areaLeft + run.levelLeft * (split - rendered) + groupLeft[k] * (b - split),
                      kPeriod) +
          run.acLeft);
      block_[blockUsed_ + 1] = Clip(
          AverageOver(areaRight + run.levelRight * (split - rendered) + groupRight[k] * (b - split),
                      kPeriod) +
          run.acRight);
      if (inside) {
        run.levelLeft = groupLeft[k];
        run.levelRight = groupRight[k];
        ++k;
      }
      run.boundary += kPeriod;
      areaLeft = areaRight = 0;
      finished(1);
      // Whole samples that end by the last change.
      if (sixteen && run.boundary <= run.last &&
          run.last - (run.boundary - kPeriod) < SixteenBitChanges::kMaxSpan) {
        k = renderSixteen(k, count);
      } else {
        run.k = k;
        while (run.boundary <= run.last) {
          std::int16_t* const out = block_.data() + blockUsed_;
          const std::size_t room = (blockSamples_ - blockUsed_) / 2;
          finished(run.Render(out, room));
        }
        k = run.k;
      }
      rendered = run.boundary - kPeriod;
    }
    // The rest, up to the last change, goes into the sample under way.
    for (; k < count; ++k) {
      const std::int64_t t = run.times[k] * 3;
      areaLeft += run.levelLeft * (t - rendered);
      areaRight += run.levelRight * (t - rendered);
      rendered = t;
      run.levelLeft = groupLeft[k];
      run.levelRight = groupRight[k];
    }
    i += count;
  }
  couple();
  const std::int64_t began = run.boundary - kPeriod;
  areas_[own] = areaLeft;
  areas_[own + 1] = areaRight;
  areas_[other] = levels_[other] * (rendered - began);
  areas_[other + 1] = levels_[other + 1] * (rendered - began);
  levels_[own] = run.levelLeft;
  levels_[own + 1] = run.levelRight;
  rendered3_ = rendered;
  nextBoundary3_ = run.boundary;
  if (i > start) {
    l.level = leftLevels[i - 1];
    if (!same) r.level = rightLevels[i - 1];
  }
  return i;
}

}  // namespace pc
