/*
 * Renders sources whose levels change at arbitrary moments into clipped 16-bit stereo frames, each
 * the average of the mix over its sample period. Sources are summed into direct and AC-coupled
 * groups for left and right; Integrate and RunDirect add level times elapsed time to each group's
 * area, and Emit filters, sums and gathers the results into blocks for the sink. Rendered time
 * only moves forward, counted in thirds of a TimeNs unit. SetLevel and SetLevels therefore render
 * up to the moment of a change before applying it, taking the edges of other sources on the way.
 */
#include "pc/output_mix.h"

#include <algorithm>

#include "pc/output_mix_math.h"

namespace pc {

std::int32_t OutputMix::HighPass::Step(std::int32_t x) {
  if ((x | previousX) == 0 && y == 0) return 0;  // at rest: the DACs-only case, every sample
  // y is the output times 65536. It takes the whole step of the input and loses 1/2^kShift of
  // itself per sample: from rest, an x going from 0 to 1000 gives 1000 at once, and while x stays
  // there the output sinks towards 0.
  y += (static_cast<std::int64_t>(x) - previousX) * 65536 - (y >> kShift);
  previousX = x;
  return static_cast<std::int32_t>((y + 32768) >> 16);
}

OutputMix::OutputMix(int blockFrames) : blockSamples_(static_cast<std::size_t>(blockFrames) * 2) {
  block_.resize(blockSamples_ + kSpareSamples);
}

OutputMix::SourceId OutputMix::AddSource(Pan pan, Coupling coupling) {
  // An id is an index into this list, so freed slots are reused and the list is not shortened; the
  // other ids stay valid.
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
  Source& source = sources_[id];
  // The group sums are kept by differences, so a level left in them would stay in the mix as a
  // constant offset.
  AddToGroups(source, -static_cast<std::int64_t>(source.level));
  source = Source{};
}

void OutputMix::AddEdgeSource(EdgeSource& source) {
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
  const int left = source.coupling == Coupling::kAc ? kAcLeft : kDirectLeft;
  const int right = source.coupling == Coupling::kAc ? kAcRight : kDirectRight;
  // A source panned to neither side counts at its full level on both.
  if (source.pan != Pan::kRight) levels_[left] += delta;
  if (source.pan != Pan::kLeft) levels_[right] += delta;
}

void OutputMix::SetLevel(SourceId id, TimeNs now, std::int32_t level) {
  // The mix is linear in time: an unchanged level needs no rendering up to now.
  if (sources_[id].level == level) return;
  // Set while CatchUpEdges runs, when a source changes its level from TakeEdge. Everything before
  // that edge is already rendered, and a full CatchUp would start a second walk over the edges
  // inside the first.
  if (catchingUp_) {
    Integrate(now);
  } else {
    CatchUp(now);
  }
  Source& source = sources_[id];
  AddToGroups(source, static_cast<std::int64_t>(level) - source.level);
  source.level = level;
}

// Applies a run of level changes at once. The times must ascend, as RunDirect searches them by
// halves and takes the last as the latest. When both ids are the same, rightLevels is ignored.
void OutputMix::SetLevels(SourceId left, SourceId right, std::span<const TimeNs> times,
                          std::span<const std::int32_t> leftLevels,
                          std::span<const std::int32_t> rightLevels, const RunFacts& facts) {
  Source& l = sources_[left];
  Source& r = sources_[right];
  const bool direct = l.coupling == Coupling::kDirect && r.coupling == Coupling::kDirect;
  std::size_t i = 0;
  // Taking an edge can move the next one, so NextEdge is asked again on each turn. An edge at the
  // very moment of a change is taken before the change. l and r refer into sources_, so no source
  // may be added meanwhile.
  while (i < times.size()) {
    const TimeNs edge = NextEdge();
    if (direct && times[i] < edge) {
      i = RunDirect(left, right, times, leftLevels, rightLevels, i, edge, facts);
      continue;
    }
    if (times[i] >= edge) {
      CatchUpEdges(times[i]);
    } else {
      Integrate(times[i]);
    }
    AddToGroups(l, static_cast<std::int64_t>(leftLevels[i]) - l.level);
    l.level = leftLevels[i];
    if (right != left) {
      AddToGroups(r, static_cast<std::int64_t>(rightLevels[i]) - r.level);
      r.level = rightLevels[i];
    }
    ++i;
  }
}

// The inner loop of a DAC's run: only the two direct groups change, so the AC groups are
// integrated once per output sample rather than at every change.
std::size_t OutputMix::RunDirect(SourceId left, SourceId right, std::span<const TimeNs> times,
                                 std::span<const std::int32_t> leftLevels,
                                 std::span<const std::int32_t> rightLevels, std::size_t i,
                                 TimeNs edge, const RunFacts& facts) {
  // The common case: a DAC no faster than the stream, every other source at rest.
  const std::size_t end = times.back() < edge
                              ? times.size()
                              : static_cast<std::size_t>(
                                    std::lower_bound(times.begin() + static_cast<std::ptrdiff_t>(i),
                                                     times.end(), edge) -
                                    times.begin());
  if (SteadyAc(kAcLeft) && SteadyAc(kAcRight) && Spaced(times.subspan(i, end - i), facts)) {
    return RunSteady(left, right, times, leftLevels, rightLevels, i, end, facts);
  }
  Source& l = sources_[left];
  Source& r = sources_[right];
  const bool same = left == right;
  const auto [lToLeft, lToRight, rToLeft, rToRight] = RouteOf(left, right);
  const std::int64_t acLeft = levels_[kAcLeft];
  const std::int64_t acRight = levels_[kAcRight];
  std::int64_t levelLeft = levels_[kDirectLeft];
  std::int64_t levelRight = levels_[kDirectRight];
  std::int64_t areaLeft = areas_[kDirectLeft];
  std::int64_t areaRight = areas_[kDirectRight];
  std::int64_t areaAcLeft = areas_[kAcLeft];
  std::int64_t areaAcRight = areas_[kAcRight];
  std::int64_t rendered = rendered3_;
  std::int64_t boundary = nextBoundary3_;
  std::int64_t acFrom = rendered;  // the AC areas hold everything before this
  std::int32_t currentLeft = l.level;
  std::int32_t currentRight = r.level;
  for (; i < times.size() && times[i] < edge; ++i) {
    const std::int64_t t3 = times[i] * 3;
    if (t3 > rendered) {
      // A change exactly on the boundary closes the sample first and counts from the next one. A
      // level of 400 held for a quarter of the period, with 0 for the rest, averages to 100.
      while (t3 >= boundary) {
        areaLeft += levelLeft * (boundary - rendered);
        areaRight += levelRight * (boundary - rendered);
        areaAcLeft += acLeft * (boundary - acFrom);
        areaAcRight += acRight * (boundary - acFrom);
        // Silence saves the averaging only; Emit is still called, as the filters may have a tail
        // left from earlier sound.
        const bool acSilent = (areaAcLeft | areaAcRight) == 0;
        Emit(AverageOver(areaLeft, kPeriod3), AverageOver(areaRight, kPeriod3),
             acSilent ? 0 : AverageOver(areaAcLeft, kPeriod3),
             acSilent ? 0 : AverageOver(areaAcRight, kPeriod3));
        rendered = boundary;
        acFrom = boundary;
        boundary += kPeriod3;
        areaLeft = areaRight = areaAcLeft = areaAcRight = 0;
      }
      areaLeft += levelLeft * (t3 - rendered);
      areaRight += levelRight * (t3 - rendered);
      rendered = t3;
    }
    const std::int64_t dl = static_cast<std::int64_t>(leftLevels[i]) - currentLeft;
    currentLeft = leftLevels[i];
    std::int64_t dr = 0;
    if (!same) {
      dr = static_cast<std::int64_t>(rightLevels[i]) - currentRight;
      currentRight = rightLevels[i];
    }
    levelLeft += lToLeft * dl + rToLeft * dr;
    levelRight += lToRight * dl + rToRight * dr;
  }
  areas_[kDirectLeft] = areaLeft;
  areas_[kDirectRight] = areaRight;
  // The AC areas reach only to acFrom, the direct ones to rendered. Adding the difference brings
  // them all to rendered3_, where Integrate goes on.
  areas_[kAcLeft] = areaAcLeft + acLeft * (rendered - acFrom);
  areas_[kAcRight] = areaAcRight + acRight * (rendered - acFrom);
  levels_[kDirectLeft] = levelLeft;
  levels_[kDirectRight] = levelRight;
  rendered3_ = rendered;
  nextBoundary3_ = boundary;
  l.level = currentLeft;
  if (!same) r.level = currentRight;
  return i;
}

void OutputMix::RenderUpTo(TimeNs now) {
  // During a walk over the edges this does nothing, as CatchUpEdges is already rendering.
  if (!catchingUp_) CatchUp(now);
}

void OutputMix::CatchUp(TimeNs now) {
  // A stream that sets levels from RenderTo can come back here through SetLevel; the flag keeps
  // the streams from being pulled again, while edges are still taken.
  if (!pullingStreams_ && !streamSources_.empty()) {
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

void OutputMix::CatchUpEdges(TimeNs now) {
  catchingUp_ = true;
  for (;;) {
    EdgeSource* earliest = nullptr;
    TimeNs edge = kNever;
    for (EdgeSource* source : edgeSources_) {
      const TimeNs next = source->NextEdge();
      if (next < edge) {
        edge = next;
        earliest = source;
      }
    }
    // Edges due at now itself are taken too. On a tie the source added first goes first and the
    // other follows on a later turn. TakeEdge must move its source's next edge on, or this loop
    // would not end.
    if (earliest == nullptr || edge > now) break;
    Integrate(edge);
    earliest->TakeEdge(edge);
  }
  Integrate(now);
  catchingUp_ = false;
}

void OutputMix::Integrate(TimeNs now) {
  const std::int64_t now3 = now * 3;
  // Finished sound is not reopened: a change that comes late counts from rendered3_.
  if (now3 <= rendered3_) return;
  if (now3 < nextBoundary3_) {
    for (int g = 0; g < kGroups; ++g) areas_[g] += levels_[g] * (now3 - rendered3_);
    rendered3_ = now3;
    return;
  }
  // Finish the sample under way, emit whole samples at the constant mix, start the next one.
  for (int g = 0; g < kGroups; ++g) areas_[g] += levels_[g] * (nextBoundary3_ - rendered3_);
  Emit(AverageOver(areas_[kDirectLeft], kPeriod3), AverageOver(areas_[kDirectRight], kPeriod3),
       AverageOver(areas_[kAcLeft], kPeriod3), AverageOver(areas_[kAcRight], kPeriod3));
  rendered3_ = nextBoundary3_;
  nextBoundary3_ += kPeriod3;
  // No level changes in this stretch, so a whole sample's average is the level itself. With P for
  // kPeriod3, going from 0.5P to 2.25P emits the sample ending at P, then one ending at 2P, and
  // leaves an area of level times 0.25P.
  while (now3 >= nextBoundary3_) {
    Emit(static_cast<std::int32_t>(levels_[kDirectLeft]),
         static_cast<std::int32_t>(levels_[kDirectRight]),
         static_cast<std::int32_t>(levels_[kAcLeft]), static_cast<std::int32_t>(levels_[kAcRight]));
    rendered3_ = nextBoundary3_;
    nextBoundary3_ += kPeriod3;
  }
  for (int g = 0; g < kGroups; ++g) areas_[g] = levels_[g] * (now3 - rendered3_);
  rendered3_ = now3;
}

void OutputMix::Emit(std::int32_t directLeft, std::int32_t directRight, std::int32_t acLeft,
                     std::int32_t acRight) {
  if (acCoupling_) {
    // Each step moves the filter's state by one sample, so Emit must run exactly once per output
    // frame.
    acLeft = highPass_[0].Step(acLeft);
    acRight = highPass_[1].Step(acRight);
  }
  // Only the sum is clipped: 40000 direct and -10000 AC give 30000, where clipping each part first
  // would give 22767.
  block_[blockUsed_] = Clip(static_cast<std::int64_t>(directLeft) + acLeft);
  block_[blockUsed_ + 1] = Clip(static_cast<std::int64_t>(directRight) + acRight);
  blockUsed_ += 2;
  ++frames_;
  if (blockUsed_ >= blockSamples_) {
    // The span points into block_, which is then refilled from its start, so the sink must use or
    // copy the samples before it returns.
    if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockSamples_));
    blockUsed_ = 0;
  }
}

// Hands over a block shorter than usual, in whole frames. The sample still being gathered in
// areas_ is not part of it.
void OutputMix::Flush() {
  if (blockUsed_ == 0) return;
  if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockUsed_));
  blockUsed_ = 0;
}

}  // namespace pc
