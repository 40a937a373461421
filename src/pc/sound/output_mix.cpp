/*
 * Turns timed level changes into 48 kHz frames by keeping a running level and a level-times-time
 * area for each coupling group. A change first brings the mix up to its moment, which adds area
 * and emits each sample whose period ends on the way, and then moves the group's level. SetLevel
 * may store AC changes instead, and Release replays them in one pass, so code that reads or alters
 * the rendered state releases first. SetLevels runs a whole batch between edges. Both paths fill
 * one block, which goes to the sink when full. Time only moves forward: a late change lands where
 * the stream already stands.
 */
#include "pc/sound/output_mix.h"

#include <algorithm>
#include <limits>

#include "pc/sound/output_mix_math.h"

namespace pc {

namespace {

// The cone's sections at 480 kHz (docs/sound.md), in 2^-24 units: 2·sin(π·f / 480 kHz) and
// 1/Q of each state-variable section, 1 − e^(−2π·f / 480 kHz) of the first-order one.
constexpr std::int64_t kResonanceF = 87'845;      // 400 Hz
constexpr std::int64_t kResonanceQ = 16'777'216;  // Q = 1
constexpr std::int64_t kFallF = 988'117;          // 4,500 Hz
// A fifth-order Butterworth fall: Q = 0.618 and 1.618, and one first-order pole.
constexpr std::int64_t kFallQ[2] = {27'146'105, 10'368'890};
// About 0.0572 of the way: coil_ closes that share of its distance to the input at each
// sub-sample.
constexpr std::int64_t kCoilA = 959'716;
constexpr int kConeFraction = 12;
// A cone whose every integrator is below one level unit, with nothing driving it, is silent.
constexpr std::int64_t kConeRest = std::int64_t{1} << kConeFraction;
// 2 ms: dozens of carrier periods at the usual rates, so their mean is close to the mean of
// whole periods.
constexpr int kSettlingSubSamples = 960;

// The added half makes the shift round to the nearest unit. A small product therefore vanishes:
// with kResonanceF any value from -95 to 95 gives 0 (87,845 · 95 is below 2^23), so an integrator
// can stop short of zero and TakeSample has to clear it.
std::int64_t Scale(std::int64_t coefficient, std::int64_t value) {
  return (coefficient * value + (1 << 23)) >> 24;
}

bool Small(std::int64_t value) {
  return value < kConeRest && value > -kConeRest;
}

}  // namespace

// The cone's level is 0 until this moment, so the skipped part of the sample adds nothing and
// area_ and sum_ start empty. The filter state needs no reset, since a cone at rest has it at zero
// already.
void OutputMix::Cone::Wake(std::int64_t at, std::int64_t sampleStart) {
  from_ = at;
  // The first sub-sample end strictly after `at`: with a sample starting at 0, both 6,250 and
  // 7,000 give 12,500. A wake exactly on a boundary thus opens a full sub-sample, not an empty
  // one.
  subBoundary_ = sampleStart + kSub3 * ((at - sampleStart) / kSub3 + 1);
  area_ = 0;
  sum_ = 0;
  settling_ = kSettlingSubSamples;
  settleSum_ = 0;
  active_ = true;
}

// `level` must be the one held since the last call, so callers come here before they change it.
// Going past the end of the output sample would put more than ten sub-samples into sum_. From 0 to
// 15,000 at level 100, two sub-samples of area 625,000 go through Step and 250,000 stays in area_.
void OutputMix::Cone::To(std::int64_t to, std::int64_t level) {
  while (to >= subBoundary_) {
    area_ += level * (subBoundary_ - from_);
    sum_ += Step(area_);
    area_ = 0;
    from_ = subBoundary_;
    subBoundary_ += kSub3;
  }
  area_ += level * (to - from_);
  from_ = to;
}

// Chamberlin's state-variable sections: well conditioned this far above their corners.
std::int64_t OutputMix::Cone::Step(std::int64_t area) {
  // The sub-sample's mean in 2^-12 units: area 625,000 gives 625,000 · 4,096 / 6,250 = 409,600,
  // which is level 100.
  std::int64_t x = area * (std::int64_t{1} << kConeFraction) / kSub3;
  Section& resonance = sections_[0];
  if (settling_ > 0) {
    // The first pulses find the cone resting where their mean holds it, as a cone that had
    // always been driven would; without this their start would be a loud click.
    settleSum_ += x;
    --settling_;
    // settling_ has already been lowered, so the divisor runs from 1 to 960 and is never zero. The
    // cone stays silent meanwhile, for 96 output samples, because coil_ is still 0 from its rest.
    resonance.low = settleSum_ / (kSettlingSubSamples - settling_);
    resonance.band = 0;
    return coil_;
  }
  // The order matters: `low` moves by the old band, `moved` uses the new low, and the band follows
  // last. `moved` is the high-pass output, so a constant level dies away as `low` reaches it.
  resonance.low += Scale(kResonanceF, resonance.band);
  const std::int64_t moved = x - resonance.low - Scale(kResonanceQ, resonance.band);
  resonance.band += Scale(kResonanceF, moved);
  x = moved;
  for (int s = 0; s < 2; ++s) {
    Section& fall = sections_[s + 1];
    fall.low += Scale(kFallF, fall.band);
    const std::int64_t high = x - fall.low - Scale(kFallQ[s], fall.band);
    fall.band += Scale(kFallF, high);
    // Here the low-pass output is passed on, unlike the resonance above, so the two sections
    // remove what lies over their corner.
    x = fall.low;
  }
  coil_ += Scale(kCoilA, x - coil_);
  return coil_;
}

std::int32_t OutputMix::Cone::TakeSample(std::int64_t level) {
  // One division does two jobs: by 10 for the mean of the sub-samples and by 4,096 for the
  // fraction bits. Ten sub-samples of 409,600 add up to 4,096,000, and over 40,960 that is 100.
  const std::int32_t sample = AverageOver(sum_, kOversampling * kConeRest);
  sum_ = 0;
  // A level of 0 is not enough to rest, since the filters ring on after the last pulse; stopping
  // them early would cut off that tail.
  if (level != 0 || area_ != 0 || !Small(coil_)) return sample;
  for (const Section& s : sections_) {
    if (!Small(s.low) || !Small(s.band)) return sample;
  }
  // Rounding can leave the integrators a few units from zero for ever: at rest they are zero.
  for (Section& s : sections_) s = Section{};
  coil_ = 0;
  // From here ConeTo and Emit skip the cone until AddToGroups wakes it with a nonzero change.
  active_ = false;
  return sample;
}

OutputMix::OutputMix(int blockFrames) : blockSamples_(static_cast<std::size_t>(blockFrames) * 2) {
  block_.resize(blockSamples_ + kSpareSamples);
}

// An id is an index into sources_, so freed slots are reused and the others never move. A new
// source starts at level 0 and leaves the group sums, and any held changes, as they are.
OutputMix::SourceId OutputMix::AddSource(Pan pan, Coupling coupling) {
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (!sources_[i].inUse) {
      sources_[i] = Source{pan, coupling, 0, true};
      return static_cast<SourceId>(i);
    }
  }
  sources_.push_back(Source{pan, coupling, 0, true});
  return static_cast<SourceId>(sources_.size() - 1);
}

void OutputMix::RemoveSource(SourceId id) {
  // Held changes carry whole group levels, not differences. Released after the subtraction below,
  // they would overwrite levels_ and bring the removed source's share back.
  Release();
  Source& source = sources_[id];
  // Takes the source's share out from the moment the stream has reached, and must come before the
  // reset, which clears the pan and coupling that say where the share is.
  AddToGroups(source, -static_cast<std::int64_t>(source.level));
  source = Source{};
}

void OutputMix::AddEdgeSource(EdgeSource& source) {
  // Only the pointer is kept, so the source must be removed before it is destroyed. The same holds
  // for stream sources and taps.
  edgeSources_.push_back(&source);
}

void OutputMix::RemoveEdgeSource(EdgeSource& source) {
  std::erase(edgeSources_, &source);
}

void OutputMix::AddStreamSource(StreamSource& source) {
  streamSources_.push_back(&source);
}

void OutputMix::RemoveStreamSource(StreamSource& source) {
  std::erase(streamSources_, &source);
}

void OutputMix::RemoveTap(SoundTap& tap) {
  std::erase(taps_, &tap);
}

// With two taps of one name the one added first is found; an unknown name gives null.
SoundTap* OutputMix::FindTap(std::string_view name) const {
  for (SoundTap* tap : taps_) {
    if (tap->name() == name) return tap;
  }
  return nullptr;
}

std::vector<std::string> OutputMix::TapNames() const {
  std::vector<std::string> names;
  for (const SoundTap* tap : taps_) names.push_back(tap->name());
  return names;
}

void OutputMix::AddToGroups(const Source& source, std::int64_t delta) {
  if (source.coupling == Coupling::kCone) {
    // The cone must wake before the level moves, because it takes the level as 0 up to the wake.
    // It starts at the rendered position, inside the sample that began one period before the next
    // boundary.
    if (delta != 0 && !cone_.active()) cone_.Wake(rendered3_, nextBoundary3_ - kPeriod3);
    levels_[kCone] += delta;
    return;
  }
  const int left = source.coupling == Coupling::kAc ? kAcLeft : kDirectLeft;
  const int right = source.coupling == Coupling::kAc ? kAcRight : kDirectRight;
  // A centred source adds its full change to both sides, not half to each.
  if (source.pan != Pan::kRight) levels_[left] += delta;
  if (source.pan != Pan::kLeft) levels_[right] += delta;
}

bool OutputMix::CanHold(const Source& source, TimeNs now) {
  // Changes made while edges are taken or streams are pulled belong to a render in progress and
  // have to take effect at once.
  if (catchingUp_ || pullingStreams_ || source.coupling != Coupling::kAc) return false;
  // The cached moment answers for a long run of writes without asking each source again; it stands
  // until something sets it back to kPast.
  if (now < holdUntil_) return true;
  TimeNs until = NextEdge();
  for (const StreamSource* stream : streamSources_) until = std::min(until, stream->NextChange());
  holdUntil_ = until;
  return now < until;
}

void OutputMix::SetLevel(SourceId id, TimeNs now, std::int32_t level) {
  Source& source = sources_[id];
  // The mix is linear in time: an unchanged level needs no rendering up to now.
  if (source.level == level) return;
  const std::int64_t delta = static_cast<std::int64_t>(level) - source.level;
  if (CanHold(source, now)) {
    // The newest held entry already includes the earlier ones, while levels_ still shows the mix
    // before all of them, so the change builds on that entry when there is one. A group sum that
    // does not fit the 32-bit store takes the immediate path instead.
    const std::int64_t left = (held_ > 0 ? heldLeft_[held_ - 1] : levels_[kAcLeft]) +
                              (source.pan != Pan::kRight ? delta : 0);
    const std::int64_t right = (held_ > 0 ? heldRight_[held_ - 1] : levels_[kAcRight]) +
                               (source.pan != Pan::kLeft ? delta : 0);
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
    if (left >= kLeast && left <= kMost && right >= kLeast && right <= kMost) {
      heldTimes_[held_] = now;
      heldLeft_[held_] = static_cast<std::int32_t>(left);
      heldRight_[held_] = static_cast<std::int32_t>(right);
      // Updated although nothing is rendered yet, so that Level and the next change's difference
      // start from the new value.
      source.level = level;
      // Emptying the store as soon as it fills keeps held_ below kHeld, so the write above has a
      // free slot on every call.
      if (++held_ == kHeld) Release();
      return;
    }
  }
  // An edge source calls back here from TakeEdge. CatchUp would start the edge loop again inside
  // itself, so only the integration is done.
  if (catchingUp_) {
    Integrate(now);
  } else {
    CatchUp(now);
  }
  AddToGroups(source, delta);
  source.level = level;
}

// As Integrate up to each change, then the change; the other groups hold their levels, so
// they are integrated once per output sample. With the cone at rest and 16-bit levels, the
// samples go out as their AC groups' averages and are coupled together, as a DAC's run is.
void OutputMix::Release() {
  const std::size_t count = held_;
  if (count == 0) return;
  held_ = 0;
  const std::int64_t directLeft = levels_[kDirectLeft];
  const std::int64_t directRight = levels_[kDirectRight];
  const std::int64_t cone = levels_[kCone];
  std::int64_t levelLeft = levels_[kAcLeft];
  std::int64_t levelRight = levels_[kAcRight];
  std::int64_t areaLeft = areas_[kAcLeft];
  std::int64_t areaRight = areas_[kAcRight];
  std::int64_t areaDirectLeft = areas_[kDirectLeft];
  std::int64_t areaDirectRight = areas_[kDirectRight];
  std::int64_t areaCone = areas_[kCone];
  std::int64_t rendered = rendered3_;
  std::int64_t boundary = nextBoundary3_;
  std::int64_t othersFrom = rendered;  // the other groups' areas hold everything before this

  // The quick path stores averages as 16-bit values without clipping. Levels inside that range
  // have an average inside it too, so the level in force and every held one are checked.
  bool sixteen =
      levelLeft >= -32768 && levelLeft <= 32767 && levelRight >= -32768 && levelRight <= 32767;
  for (std::size_t i = 0; i < count && sixteen; ++i) {
    sixteen = heldLeft_[i] >= -32768 && heldLeft_[i] <= 32767 && heldRight_[i] >= -32768 &&
              heldRight_[i] <= 32767;
  }
  // The direct groups' share of every sample from the next boundary on is their level; of the
  // sample under way only if they held it all along.
  const std::int64_t began = boundary - kPeriod3;
  // Compares the area so far with what a constant level would have given: 20,000 units into the
  // sample at level 100 it must be 2,000,000. If not, that one sample takes the general path.
  const bool directHeld = areaDirectLeft == directLeft * (rendered - began) &&
                          areaDirectRight == directRight * (rendered - began);
  const bool coupleLater = acCoupling_ && !cone_.active() && sixteen;
  bool general = !coupleLater || !directHeld;  // the next sample goes through Emit
  std::size_t uncoupled = blockUsed_;
  // Couples the frames from `uncoupled` up to blockUsed_ in one call. The high-pass carries state
  // from frame to frame, so they must go through it once each and in order.
  const auto couple = [&] {
    if (blockUsed_ > uncoupled) {
      CoupleFrames(block_.data() + uncoupled, (blockUsed_ - uncoupled) / 2,
                   static_cast<std::int32_t>(directLeft), static_cast<std::int32_t>(directRight));
    }
    uncoupled = blockUsed_;
  };

  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t t3 = heldTimes_[i] * 3;
    // A change no later than the rendered position adds no area and just replaces the level.
    if (t3 > rendered) {
      // A change exactly on a boundary belongs to the next sample, so the old one is closed first.
      // For example, level 1,000 from 10,000 ns to 20,000 ns spans 30,000 units, an area of
      // 30,000,000, and the sample comes out as 30,000,000 / 62,500 = 480.
      while (t3 >= boundary) {
        areaLeft += levelLeft * (boundary - rendered);
        areaRight += levelRight * (boundary - rendered);
        if (general) {
          areaDirectLeft += directLeft * (boundary - othersFrom);
          areaDirectRight += directRight * (boundary - othersFrom);
          areaCone += cone * (boundary - othersFrom);
          ConeTo(boundary);
          const bool othersSilent = (areaDirectLeft | areaDirectRight | areaCone) == 0;
          couple();
          Emit(othersSilent ? 0 : AverageOver(areaDirectLeft, kPeriod3),
               othersSilent ? 0 : AverageOver(areaDirectRight, kPeriod3),
               AverageOver(areaLeft, kPeriod3), AverageOver(areaRight, kPeriod3),
               othersSilent ? 0 : AverageOver(areaCone, kPeriod3));
          uncoupled = blockUsed_;
          general = !coupleLater;
        } else {
          block_[blockUsed_] = static_cast<std::int16_t>(AverageOver(areaLeft, kPeriod3));
          block_[blockUsed_ + 1] = static_cast<std::int16_t>(AverageOver(areaRight, kPeriod3));
          blockUsed_ += 2;
          ++frames_;
          if (blockUsed_ >= blockSamples_) {
            // The block has to be coupled before the sink sees it and before its space is used
            // again.
            couple();
            if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockSamples_));
            blockUsed_ = 0;
            uncoupled = 0;
          }
        }
        rendered = boundary;
        othersFrom = boundary;
        boundary += kPeriod3;
        areaLeft = areaRight = areaDirectLeft = areaDirectRight = areaCone = 0;
      }
      areaLeft += levelLeft * (t3 - rendered);
      areaRight += levelRight * (t3 - rendered);
      rendered = t3;
    }
    levelLeft = heldLeft_[i];
    levelRight = heldRight_[i];
  }
  couple();
  ConeTo(rendered);
  areas_[kAcLeft] = areaLeft;
  areas_[kAcRight] = areaRight;
  // The other groups were left behind at `othersFrom`; this brings their areas up to the same
  // moment as the AC groups'.
  areas_[kDirectLeft] = areaDirectLeft + directLeft * (rendered - othersFrom);
  areas_[kDirectRight] = areaDirectRight + directRight * (rendered - othersFrom);
  areas_[kCone] = areaCone + cone * (rendered - othersFrom);
  levels_[kAcLeft] = levelLeft;
  levels_[kAcRight] = levelRight;
  rendered3_ = rendered;
  nextBoundary3_ = boundary;
}

// Each turn either hands RunGroup the stretch before the next edge or takes a single change. Two
// sources of different couplings, or cone sources, go one change at a time.
void OutputMix::SetLevels(SourceId left, SourceId right, std::span<const TimeNs> times,
                          std::span<const std::int32_t> leftLevels,
                          std::span<const std::int32_t> rightLevels, const RunFacts& facts) {
  Release();
  Source& l = sources_[left];
  Source& r = sources_[right];
  const bool grouped = l.coupling == r.coupling && l.coupling != Coupling::kCone;
  std::size_t i = 0;
  while (i < times.size()) {
    // Asked afresh each turn, because taking an edge moves the next one.
    const TimeNs edge = NextEdge();
    if (grouped && times[i] < edge) {
      i = RunGroup(left, right, times, leftLevels, rightLevels, i, edge, facts);
      continue;
    }
    if (times[i] >= edge) {
      // An edge at the same moment as the change is taken first. Streams are not pulled from here,
      // unlike in CatchUp.
      CatchUpEdges(times[i]);
    } else {
      Integrate(times[i]);
    }
    AddToGroups(l, static_cast<std::int64_t>(leftLevels[i]) - l.level);
    l.level = leftLevels[i];
    // For a mono run both ids name one source, and its level comes from leftLevels alone.
    if (right != left) {
      AddToGroups(r, static_cast<std::int64_t>(rightLevels[i]) - r.level);
      r.level = rightLevels[i];
    }
    ++i;
  }
}

// The inner loop of a DAC's run: only the run's own group changes, so the others are
// integrated once per output sample rather than at every change.
std::size_t OutputMix::RunGroup(SourceId left, SourceId right, std::span<const TimeNs> times,
                                std::span<const std::int32_t> leftLevels,
                                std::span<const std::int32_t> rightLevels, std::size_t i,
                                TimeNs edge, const RunFacts& facts) {
  Source& l = sources_[left];
  Source& r = sources_[right];
  const bool ac = l.coupling == Coupling::kAc;
  // The code below reaches the right side as `own + 1` and `other + 1`, so each left group in the
  // enum must be followed directly by its right one.
  const int own = ac ? kAcLeft : kDirectLeft;
  const int other = ac ? kDirectLeft : kAcLeft;
  // The common case: a DAC no faster than the stream, every other source at rest.
  const std::size_t end = times.back() < edge
                              ? times.size()
                              : static_cast<std::size_t>(
                                    std::lower_bound(times.begin() + static_cast<std::ptrdiff_t>(i),
                                                     times.end(), edge) -
                                    times.begin());
  if (OthersSteady(other) && Spaced(times.subspan(i, end - i), facts)) {
    i = RunSteady(left, right, times, leftLevels, rightLevels, i, end, facts, own, other);
    if (i == end) return i;
  }
  const bool same = left == right;
  const auto [lToLeft, lToRight, rToLeft, rToRight] = RouteOf(left, right);
  // Read only now, since RunSteady may have taken part of the run. The loop works on these copies,
  // and the members are written back after it.
  const std::int64_t otherLeft = levels_[other];
  const std::int64_t otherRight = levels_[other + 1];
  const std::int64_t cone = levels_[kCone];
  std::int64_t levelLeft = levels_[own];
  std::int64_t levelRight = levels_[own + 1];
  std::int64_t areaLeft = areas_[own];
  std::int64_t areaRight = areas_[own + 1];
  std::int64_t areaOtherLeft = areas_[other];
  std::int64_t areaOtherRight = areas_[other + 1];
  std::int64_t areaCone = areas_[kCone];
  std::int64_t rendered = rendered3_;
  std::int64_t boundary = nextBoundary3_;
  std::int64_t othersFrom = rendered;  // the other groups' areas hold everything before this
  std::int32_t currentLeft = l.level;
  std::int32_t currentRight = r.level;
  for (; i < times.size() && times[i] < edge; ++i) {
    const std::int64_t t3 = times[i] * 3;
    if (t3 > rendered) {
      while (t3 >= boundary) {
        areaLeft += levelLeft * (boundary - rendered);
        areaRight += levelRight * (boundary - rendered);
        areaOtherLeft += otherLeft * (boundary - othersFrom);
        areaOtherRight += otherRight * (boundary - othersFrom);
        areaCone += cone * (boundary - othersFrom);
        // Closes the cone's tenth sub-sample, which Emit then collects.
        ConeTo(boundary);
        const bool othersSilent = (areaOtherLeft | areaOtherRight | areaCone) == 0;
        const std::int32_t ownLeft = AverageOver(areaLeft, kPeriod3);
        const std::int32_t ownRight = AverageOver(areaRight, kPeriod3);
        const std::int32_t restLeft = othersSilent ? 0 : AverageOver(areaOtherLeft, kPeriod3);
        const std::int32_t restRight = othersSilent ? 0 : AverageOver(areaOtherRight, kPeriod3);
        const std::int32_t restCone = othersSilent ? 0 : AverageOver(areaCone, kPeriod3);
        if (ac) {
          Emit(restLeft, restRight, ownLeft, ownRight, restCone);
        } else {
          Emit(ownLeft, ownRight, restLeft, restRight, restCone);
        }
        rendered = boundary;
        othersFrom = boundary;
        boundary += kPeriod3;
        areaLeft = areaRight = areaOtherLeft = areaOtherRight = areaCone = 0;
      }
      areaLeft += levelLeft * (t3 - rendered);
      areaRight += levelRight * (t3 - rendered);
      rendered = t3;
    }
    // The group may contain other sources, so the run adds differences. If the group stands at 500
    // with 200 from this source, a new level of 300 makes it 600.
    const std::int64_t dl = static_cast<std::int64_t>(leftLevels[i]) - currentLeft;
    currentLeft = leftLevels[i];
    std::int64_t dr = 0;
    if (!same) {
      dr = static_cast<std::int64_t>(rightLevels[i]) - currentRight;
      currentRight = rightLevels[i];
    }
    // The factors are 0 or 1: a centred mono source moves both sides by `dl`, a left and right
    // pair moves one side each.
    levelLeft += lToLeft * dl + rToLeft * dr;
    levelRight += lToRight * dl + rToRight * dr;
  }
  ConeTo(rendered);
  areas_[own] = areaLeft;
  areas_[own + 1] = areaRight;
  areas_[other] = areaOtherLeft + otherLeft * (rendered - othersFrom);
  areas_[other + 1] = areaOtherRight + otherRight * (rendered - othersFrom);
  areas_[kCone] = areaCone + cone * (rendered - othersFrom);
  levels_[own] = levelLeft;
  levels_[own + 1] = levelRight;
  rendered3_ = rendered;
  nextBoundary3_ = boundary;
  l.level = currentLeft;
  // With one source for both sides this would put the old level back over the new one, as
  // currentRight is not updated then.
  if (!same) r.level = currentRight;
  return i;
}

void OutputMix::RenderUpTo(TimeNs now) {
  // A request made from within TakeEdge is dropped, since the render under way is already going on
  // to its own target.
  if (!catchingUp_) CatchUp(now);
}

// The order is held changes, streams, edges. Streams come before the final render because, once
// the mix stands at `now`, their earlier changes could only land there.
void OutputMix::CatchUp(TimeNs now) {
  Release();
  // The edge sources change their state around a render (the speaker's port and timer).
  holdUntil_ = kPast;
  if (!pullingStreams_ && !streamSources_.empty()) {
    // RenderTo sets levels and so may come back to CatchUp; the flag keeps it from pulling the
    // streams again.
    pullingStreams_ = true;
    for (StreamSource* source : streamSources_) source->RenderTo(now);
    pullingStreams_ = false;
  }
  CatchUpEdges(now);
}

TimeNs OutputMix::NextEdge() const {
  TimeNs edge = kNever;
  for (EdgeSource* source : edgeSources_) edge = std::min(edge, source->NextEdge());
  return edge;
}

// Renders to each due edge in time order and lets its source change the level there. TakeEdge must
// move that source's next edge on, or the loop would not end.
void OutputMix::CatchUpEdges(TimeNs now) {
  catchingUp_ = true;
  for (;;) {
    EdgeSource* earliest = nullptr;
    TimeNs edge = kNever;
    for (EdgeSource* source : edgeSources_) {
      const TimeNs next = source->NextEdge();
      // On a tie the source added first goes first; the other is found in the next turn at the
      // same moment.
      if (next < edge) {
        edge = next;
        earliest = source;
      }
    }
    if (earliest == nullptr || edge > now) break;
    Integrate(edge);
    earliest->TakeEdge(edge);
  }
  Integrate(now);
  catchingUp_ = false;
  // The edges just taken may have moved the next one, so the cached limit no longer holds.
  holdUntil_ = kPast;
}

// Levels must be constant from the rendered position to `now`. From 0 to 50,000 ns, which is
// 150,000 units, one sample is finished at 62,500, a whole one at 125,000, and the next starts
// with 25,000 units of area.
void OutputMix::Integrate(TimeNs now) {
  const std::int64_t now3 = now * 3;
  if (now3 <= rendered3_) return;
  if (now3 < nextBoundary3_) {
    for (int g = 0; g < kGroups; ++g) areas_[g] += levels_[g] * (now3 - rendered3_);
    ConeTo(now3);
    rendered3_ = now3;
    return;
  }
  // Finish the sample under way, emit whole samples at the constant mix, start the next one.
  for (int g = 0; g < kGroups; ++g) areas_[g] += levels_[g] * (nextBoundary3_ - rendered3_);
  ConeTo(nextBoundary3_);
  Emit(AverageOver(areas_[kDirectLeft], kPeriod3), AverageOver(areas_[kDirectRight], kPeriod3),
       AverageOver(areas_[kAcLeft], kPeriod3), AverageOver(areas_[kAcRight], kPeriod3),
       AverageOver(areas_[kCone], kPeriod3));
  rendered3_ = nextBoundary3_;
  nextBoundary3_ += kPeriod3;
  // The average of a constant is the level itself, so whole samples need neither area nor
  // division.
  while (now3 >= nextBoundary3_) {
    ConeTo(nextBoundary3_);
    Emit(static_cast<std::int32_t>(levels_[kDirectLeft]),
         static_cast<std::int32_t>(levels_[kDirectRight]),
         static_cast<std::int32_t>(levels_[kAcLeft]), static_cast<std::int32_t>(levels_[kAcRight]),
         static_cast<std::int32_t>(levels_[kCone]));
    rendered3_ = nextBoundary3_;
    nextBoundary3_ += kPeriod3;
  }
  // Assigned, not added: this replaces the areas of the sample finished above.
  for (int g = 0; g < kGroups; ++g) areas_[g] = levels_[g] * (now3 - rendered3_);
  ConeTo(now3);
  rendered3_ = now3;
}

// Takes one sample's group averages, passes the AC sides and the cone through their filters and
// writes the frame. ConeTo must have reached the sample's end first. With coupling off, the
// high-pass filters are not stepped and the cone's plain average is heard.
void OutputMix::Emit(std::int32_t directLeft, std::int32_t directRight, std::int32_t acLeft,
                     std::int32_t acRight, std::int32_t cone) {
  // The cone takes its sample whether heard or not, to stay in step.
  const std::int32_t shaped = cone_.active() ? cone_.TakeSample(levels_[kCone]) : 0;
  if (acCoupling_) {
    acLeft = highPass_[0].Step(acLeft);
    acRight = highPass_[1].Step(acRight);
    cone = shaped;
  }
  // Summed in 64 bits and clipped once at the end, so loud groups of opposite sign can still
  // cancel.
  block_[blockUsed_] = Clip(static_cast<std::int64_t>(directLeft) + acLeft + cone);
  block_[blockUsed_ + 1] = Clip(static_cast<std::int64_t>(directRight) + acRight + cone);
  blockUsed_ += 2;
  ++frames_;
  if (blockUsed_ >= blockSamples_) {
    // The span points into block_, which the next frames overwrite, so a sink that keeps the
    // samples must copy them.
    if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockSamples_));
    blockUsed_ = 0;
  }
}

// Releasing comes first because held changes may still complete frames, or even whole blocks. The
// sample under way stays in areas_ and is finished by a later render.
void OutputMix::Flush() {
  Release();
  if (blockUsed_ == 0) return;
  if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockUsed_));
  blockUsed_ = 0;
}

}  // namespace pc
