/*
 * Mixes level-based sources into 16-bit stereo blocks by integrating their levels over time.
 * SetLevel renders up to the moment of change and then adjusts running sums per side and coupling,
 * so the cost of a sample does not grow with the number of sources. CatchUp walks through the
 * edges of the edge sources in time order, Integrate turns the stretches between them into
 * samples, and Emit filters, clips and hands full blocks to the sink.
 */
#include "pc/speakers.h"

#include <algorithm>

namespace pc {

namespace {

// Rounds half away from zero, so that a level and its negative average alike.
std::int32_t AverageOver(std::int64_t area, std::int64_t period) {
  // Division truncates toward zero, so half a period is added on the side of the sign: area 7 over
  // period 2 gives 4 and -7 gives -4.
  const std::int64_t half = period / 2;
  return static_cast<std::int32_t>(area >= 0 ? (area + half) / period : (area - half) / period);
}

std::int16_t Clip(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// 2^-9 per sample: a time constant of 512 samples, a corner near 15 Hz at 48 kHz.
constexpr int kHighPassShift = 9;

}  // namespace

std::int32_t Speakers::HighPass::Step(std::int32_t x) {
  if ((x | previousX) == 0 && y == 0) return 0;  // at rest: the DACs-only case, every sample
  // y is the output in 1/65536 steps. A jump of x from 0 to 1000 comes out as 1000, then as 998 on
  // the next sample, since 1/512 of y leaks away each time.
  y += (static_cast<std::int64_t>(x) - previousX) * 65536 - (y >> kHighPassShift);
  previousX = x;
  return static_cast<std::int32_t>((y + 32768) >> 16);
}

Speakers::Speakers(int blockFrames) : blockSamples_(static_cast<std::size_t>(blockFrames) * 2) {
  block_.resize(blockSamples_);
}

// Ids are indices into sources_, so a freed slot is reused and nothing is ever moved; the ids
// other owners hold stay valid.
Speakers::SourceId Speakers::AddSource(Pan pan, Coupling coupling) {
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (!sources_[i].inUse) {
      sources_[i] = Source{pan, coupling, 0, true};
      return static_cast<SourceId>(i);
    }
  }
  sources_.push_back(Source{pan, coupling, 0, true});
  return static_cast<SourceId>(sources_.size() - 1);
}

void Speakers::RemoveSource(SourceId id) {
  Source& source = sources_[id];
  // The sums still contain this source's level. Clearing the slot without taking it out would
  // leave a constant offset in the mix.
  AddToGroups(source, -static_cast<std::int64_t>(source.level));
  source = Source{};
}

void Speakers::AddEdgeSource(EdgeSource& source) {
  edgeSources_.push_back(&source);
}

void Speakers::RemoveEdgeSource(EdgeSource& source) {
  std::erase(edgeSources_, &source);
}

void Speakers::RemoveTap(SoundTap& tap) {
  std::erase(taps_, &tap);
}

SoundTap* Speakers::FindTap(std::string_view name) const {
  for (SoundTap* tap : taps_) {
    if (tap->name() == name) return tap;
  }
  return nullptr;
}

std::vector<std::string> Speakers::TapNames() const {
  std::vector<std::string> names;
  for (const SoundTap* tap : taps_) names.push_back(tap->name());
  return names;
}

void Speakers::AddToGroups(const Source& source, std::int64_t delta) {
  const int left = source.coupling == Coupling::kAc ? kAcLeft : kDirectLeft;
  const int right = source.coupling == Coupling::kAc ? kAcRight : kDirectRight;
  if (source.pan != Pan::kRight) levels_[left] += delta;
  if (source.pan != Pan::kLeft) levels_[right] += delta;
}

void Speakers::SetLevel(SourceId id, TimeNs now, std::int32_t level) {
  // The mix is linear in time: an unchanged level needs no rendering up to now.
  if (sources_[id].level == level) return;
  // TakeEdge sets levels from inside CatchUp; integrating alone keeps that call from starting the
  // edge loop again.
  if (catchingUp_) {
    Integrate(now);
  } else {
    CatchUp(now);
  }
  Source& source = sources_[id];
  AddToGroups(source, static_cast<std::int64_t>(level) - source.level);
  source.level = level;
}

void Speakers::RenderUpTo(TimeNs now) {
  if (!catchingUp_) CatchUp(now);
}

void Speakers::CatchUp(TimeNs now) {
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
    // An edge exactly at now is still taken. The loop ends only because a source moves its next
    // edge on, or reports kNever, after TakeEdge.
    if (earliest == nullptr || edge > now) break;
    Integrate(edge);
    earliest->TakeEdge(edge);
  }
  Integrate(now);
  catchingUp_ = false;
}

void Speakers::Integrate(TimeNs now) {
  // Times are tripled because a sample at 48 kHz lasts 20833 1/3 ns, which is a whole 62500 in
  // thirds, so no rounding error builds up.
  const std::int64_t now3 = now * 3;
  if (now3 <= rendered3_) return;
  // Still inside the current sample, so only the area grows. A level of 100 held for a quarter of
  // a sample and 0 for the rest averages to 25.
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
  while (now3 >= nextBoundary3_) {
    Emit(static_cast<std::int32_t>(levels_[kDirectLeft]),
         static_cast<std::int32_t>(levels_[kDirectRight]),
         static_cast<std::int32_t>(levels_[kAcLeft]), static_cast<std::int32_t>(levels_[kAcRight]));
    rendered3_ = nextBoundary3_;
    nextBoundary3_ += kPeriod3;
  }
  // Assigned, not added: this is the first part of a new sample, and zero when now falls on its
  // boundary.
  for (int g = 0; g < kGroups; ++g) areas_[g] = levels_[g] * (now3 - rendered3_);
  rendered3_ = now3;
}

void Speakers::Emit(std::int32_t directLeft, std::int32_t directRight, std::int32_t acLeft,
                    std::int32_t acRight) {
  if (acCoupling_) {
    acLeft = highPass_[0].Step(acLeft);
    acRight = highPass_[1].Step(acRight);
  }
  block_[blockUsed_] = Clip(static_cast<std::int64_t>(directLeft) + acLeft);
  block_[blockUsed_ + 1] = Clip(static_cast<std::int64_t>(directRight) + acRight);
  blockUsed_ += 2;
  ++frames_;
  if (blockUsed_ >= blockSamples_) {
    // The buffer is filled again from the start afterwards, so a sink that wants the samples later
    // has to copy them.
    if (sink_) sink_(block_);
    blockUsed_ = 0;
  }
}

// Hands over a partly filled block; a sample still being integrated stays behind in areas_.
void Speakers::Flush() {
  if (blockUsed_ == 0) return;
  if (sink_) sink_(std::span<const std::int16_t>(block_.data(), blockUsed_));
  blockUsed_ = 0;
}

}  // namespace pc
