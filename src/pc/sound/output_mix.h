#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/board/virtual_time.h"
#include "pc/sound/sound_tap.h"

namespace pc {

// The machine's loudspeakers: every sound device's analog output (a step signal on the device's
// own clock) mixed into one 16-bit stereo stream at 48 kHz. Each output sample is the average of
// the mix over its period (a box filter), computed exactly in integers, so a DAC at 44,191 Hz or
// a pulse a few timer clocks wide lands in the stream without jitter and every run is repeatable.
//
// Devices change their level at the current virtual time; the mix is rendered up to that moment
// first. Sources whose level also changes by itself (the speaker's timer-driven cone) are edge
// sources: the speakers ask them for their next change before rendering past it.
class OutputMix {
 public:
  static constexpr int kRateHz = 48'000;
  // A source at this level drives its side to the stream's full scale.
  static constexpr std::int32_t kFullScale = 32'768;
  static constexpr int kDefaultBlockFrames = 512;

  enum class Pan : std::uint8_t { kLeft, kRight, kCentre };
  // An AC-coupled source loses its constant part, as behind the coupling capacitor of the
  // amplifier every sound device fed: a held DAC level or the FM chip's resting level fades to
  // silence. A cone source is heard through the PC speaker's own small cone (mono, both sides),
  // which has no such capacitor but carries neither the constant part nor the pulse-width
  // carrier. Direct sources are taken as they are (to measure a level).
  enum class Coupling : std::uint8_t { kDirect, kAc, kCone };
  using SourceId = int;
  // Receives finished frames, interleaved left, right.
  using Sink = std::function<void(std::span<const std::int16_t> frames)>;

  class EdgeSource {
   public:
    virtual ~EdgeSource() = default;
    // The next moment at which the source's level changes without a write, or kNever.
    virtual TimeNs NextEdge() = 0;
    // The mix has been rendered up to `at`; apply that change (through SetLevel).
    virtual void TakeEdge(TimeNs at) = 0;
  };

  // A source that renders itself ahead of the mix, a whole run of level changes at a time: a
  // DAC fed by DMA plays thousands of samples between the program's port accesses. Before the
  // speakers render past a moment they ask each stream source to bring itself up to it.
  class StreamSource {
   public:
    virtual ~StreamSource() = default;
    virtual void RenderTo(TimeNs now) = 0;
    // The first moment at which rendering would change a level, or kNever.
    virtual TimeNs NextChange() const = 0;
  };

  explicit OutputMix(int blockFrames = kDefaultBlockFrames);
  OutputMix(const OutputMix&) = delete;
  OutputMix& operator=(const OutputMix&) = delete;

  SourceId AddSource(Pan pan, Coupling coupling);
  void RemoveSource(SourceId id);
  void AddEdgeSource(EdgeSource& source);
  void RemoveEdgeSource(EdgeSource& source);
  void AddStreamSource(StreamSource& source);
  void RemoveStreamSource(StreamSource& source);
  // Renders up to `now` (or to where the stream already is, if later), then applies the level.
  void SetLevel(SourceId id, TimeNs now, std::int32_t level);
  std::int32_t Level(SourceId id) const { return sources_[id].level; }
  // What the caller of SetLevels may know of its run, which spares the speakers finding it out.
  struct RunFacts {
    TimeNs minSpacingNs = 0;  // no two changes are closer than this
    bool sixteenBit = false;  // every level is a 16-bit value
  };
  // A run of changes of two sources at once (a stereo DAC; the same source twice for mono):
  // change i sets both levels at times[i]. The same as SetLevel for each in turn, in one pass.
  // Times must not decrease.
  void SetLevels(SourceId left, SourceId right, std::span<const TimeNs> times,
                 std::span<const std::int32_t> leftLevels,
                 std::span<const std::int32_t> rightLevels, const RunFacts& facts);
  void SetLevels(SourceId left, SourceId right, std::span<const TimeNs> times,
                 std::span<const std::int32_t> leftLevels,
                 std::span<const std::int32_t> rightLevels) {
    SetLevels(left, right, times, leftLevels, rightLevels, RunFacts{});
  }

  // A stream source whose next change may have come earlier (a transfer started, its clock
  // changed) says so.
  void StreamChanged() { holdUntil_ = kPast; }

  // Renders everything up to `now`; each finished block goes to the sink.
  void RenderUpTo(TimeNs now);
  // Hands the frames of the unfinished block to the sink too.
  void Flush();
  // Off, AC-coupled and cone sources are heard as their levels (to measure a level exactly).
  void SetAcCoupling(bool on) {
    Release();
    acCoupling_ = on;
  }
  // Without a sink, finished frames are dropped.
  void SetSink(Sink sink) {
    Release();
    sink_ = std::move(sink);
  }
  std::int64_t FramesRendered() {
    Release();
    return frames_;
  }
  TimeNs RenderedTo() {
    Release();
    return rendered3_ / 3;
  }

  // The devices' own streams, by name ("lpt1", "lpt2", "stereoinone", "speaker", "fm").
  void AddTap(SoundTap& tap) { taps_.push_back(&tap); }
  void RemoveTap(SoundTap& tap);
  SoundTap* FindTap(std::string_view name) const;
  std::vector<std::string> TapNames() const;

 private:
  // Times are kept in thirds of a nanosecond, where an output period is exactly 62,500 units.
  static constexpr std::int64_t kPeriod3 = 3 * kNsPerSecond / kRateHz;
  enum Group { kDirectLeft, kDirectRight, kAcLeft, kAcRight, kCone, kGroups };

  struct Source {
    Pan pan = Pan::kCentre;
    Coupling coupling = Coupling::kDirect;
    std::int32_t level = 0;
    bool inUse = false;
  };
  // The amplifier's input coupling, a one-pole high-pass: the signal less its low-pass, whose
  // time constant of 2,048 samples (42.7 ms, a corner of 3.7 Hz) is that of 2.2 µF into a 20 kΩ
  // input. The low-pass moves once a group of samples and goes there in equal steps, so a run of
  // samples is coupled without a chain of dependent steps.
  struct HighPass {
    static constexpr int kGroup = 256;
    static constexpr int kGroupShift = 8;
    static constexpr int kShift = 11;     // the low-pass takes 2^-11 of the difference a sample
    static constexpr int kFraction = 12;  // its state in 2^-12 level units
    std::int64_t previous = 0;            // the low-pass a group ago
    std::int64_t current = 0;             // the low-pass now
    std::int64_t sum = 0;                 // the group's samples so far
    int phase = 0;
    // The low-pass goes from one value to the next a frame at a time, by the same step.
    std::int64_t FrameStep() const { return (current - previous) >> kGroupShift; }
    // The low-pass under sample `at` of the group under way, before its final shift (with the
    // half that rounds it), and in level units.
    std::int64_t LowBefore(int at) const {
      return previous + (1 << (kFraction - 1)) + FrameStep() * at;
    }
    std::int32_t LowAt(int at) const {
      return static_cast<std::int32_t>(LowBefore(at) >> kFraction);
    }
    void EndGroup() {
      previous = current;
      current += (sum * (1 << kFraction) - kGroup * current) >> kShift;
      sum = 0;
      phase = 0;
    }
    std::int32_t Step(std::int32_t x) {
      const std::int32_t low = LowAt(phase);
      sum += x;
      if (++phase == kGroup) EndGroup();
      return x - low;
    }
    // Holding `level`, it passes 0 and no longer moves.
    bool SettledAt(std::int32_t level) const {
      const std::int64_t target = static_cast<std::int64_t>(level) * (1 << kFraction);
      return previous == current && current <= target &&
             current > target - (1 << (kShift - kGroupShift)) &&
             sum == static_cast<std::int64_t>(level) * phase;
    }
  };
  // The PC speaker's cone (docs/sound.md): a resonance below which it hardly moves air and a
  // steep fall above a few kHz, run at ten times the stream's rate on the exact areas of the
  // cone's level, so that the carrier's harmonics do not fold back into the audible band.
  class Cone {
   public:
    static constexpr int kOversampling = 10;
    static constexpr std::int64_t kSub3 = kPeriod3 / kOversampling;
    static_assert(kSub3 * kOversampling == kPeriod3);

    bool active() const { return active_; }
    // Starts following the level at `at`, in the output sample that began at `sampleStart`.
    void Wake(std::int64_t at, std::int64_t sampleStart);
    // Integrates `level` up to `to` (no later than the end of the output sample under way).
    void To(std::int64_t to, std::int64_t level);
    // The output sample that ended at the last To; rests once it is silent at level 0.
    std::int32_t TakeSample(std::int64_t level);

   private:
    // A state-variable section (two integrators) in 2^-12 level units, coefficients in 2^-24.
    struct Section {
      std::int64_t low = 0;
      std::int64_t band = 0;
    };
    std::int64_t Step(std::int64_t area);

    Section sections_[3];
    std::int64_t coil_ = 0;  // the first-order pole's output
    std::int64_t from_ = 0;
    std::int64_t subBoundary_ = 0;
    std::int64_t area_ = 0;
    std::int64_t sum_ = 0;  // the sample's sub-samples so far, in 2^-12 units
    // A cone that wakes settles onto the mean of the pulses first (docs/sound.md): the
    // sub-samples still to take for it, and their sum so far.
    int settling_ = 0;
    std::int64_t settleSum_ = 0;
    bool active_ = false;
  };

  // A DAC written byte by byte (the printer ports', the card's direct writes, the FM chip's
  // level) changes its AC group's level thousands of times a second, each change a call with
  // nothing to render but up to it. While no other source changes by itself (no stream due, no
  // edge), such changes are held back and taken in time order, all together, when the speakers
  // are asked for anything else or the store is full: the same sums as one by one.
  bool CanHold(const Source& source, TimeNs now);
  // Takes the held changes.
  void Release();
  void CatchUp(TimeNs now);
  void CatchUpEdges(TimeNs now);
  // Which output sides a run's two sources feed, 0 or 1 each (a mono DAC is one source given
  // as both: it counts once).
  struct Routing {
    std::int64_t leftToLeft, leftToRight, rightToLeft, rightToRight;
  };
  Routing RouteOf(SourceId left, SourceId right) const {
    const Source& l = sources_[left];
    const Source& r = sources_[right];
    const bool same = left == right;
    return {l.pan != Pan::kRight, l.pan != Pan::kLeft, !same && r.pan != Pan::kRight,
            !same && r.pan != Pan::kLeft};
  }
  // A run of one group's sources (direct or AC) while the other groups hold their levels.
  std::size_t RunGroup(SourceId left, SourceId right, std::span<const TimeNs> times,
                       std::span<const std::int32_t> leftLevels,
                       std::span<const std::int32_t> rightLevels, std::size_t i, TimeNs edge,
                       const RunFacts& facts);
  static bool Spaced(std::span<const TimeNs> times, const RunFacts& facts);
  bool OthersSteady(int other) const;
  // Answers the first change it left for the general loop (an AC run beyond 16 bits).
  std::size_t RunSteady(SourceId left, SourceId right, std::span<const TimeNs> times,
                        std::span<const std::int32_t> leftLevels,
                        std::span<const std::int32_t> rightLevels, std::size_t i, std::size_t end,
                        const RunFacts& facts, int own, int other);
  TimeNs NextEdge() const;
  void Integrate(TimeNs now);
  void Emit(std::int32_t directLeft, std::int32_t directRight, std::int32_t acLeft,
            std::int32_t acRight, std::int32_t cone);
  void ConeTo(std::int64_t to3) {
    if (cone_.active()) cone_.To(to3, levels_[kCone]);
  }
  // Adds the amplifier's coupling to `count` frames of an AC group's own samples at `frames`,
  // with the direct groups' constant share.
  void CoupleFrames(std::int16_t* frames, std::size_t count, std::int32_t directLeft,
                    std::int32_t directRight);
  // Its loop, built for more than one processor: called only from its own file, since not
  // every compiler lets another file call a function built that way.
  void CoupleFramesVectorised(std::int16_t* frames, std::size_t count, std::int32_t directLeft,
                              std::int32_t directRight);
  void AddToGroups(const Source& source, std::int64_t delta);

  static constexpr std::size_t kHeld = 256;
  // Each held change's moment and the AC groups' levels after it.
  std::array<TimeNs, kHeld> heldTimes_{};
  std::array<std::int32_t, kHeld> heldLeft_{};
  std::array<std::int32_t, kHeld> heldRight_{};
  std::size_t held_ = 0;
  // Changes before this moment may be held without asking the other sources again: the first
  // moment a stream or an edge source changes by itself, or kPast to find it again.
  static constexpr TimeNs kPast = std::numeric_limits<TimeNs>::min();
  TimeNs holdUntil_ = kPast;

  std::vector<Source> sources_;
  std::vector<EdgeSource*> edgeSources_;
  std::vector<StreamSource*> streamSources_;
  std::vector<SoundTap*> taps_;
  std::int64_t levels_[kGroups] = {};
  std::int64_t areas_[kGroups] = {};  // level × time of the unfinished output sample
  HighPass highPass_[2];
  Cone cone_;
  std::int64_t rendered3_ = 0;
  std::int64_t nextBoundary3_ = kPeriod3;
  std::int64_t frames_ = 0;
  bool catchingUp_ = false;
  bool pullingStreams_ = false;
  bool acCoupling_ = true;
  std::size_t blockSamples_;
  // blockSamples_ long and one frame more, which a run may write ahead; the first blockUsed_
  // are rendered.
  static constexpr std::size_t kSpareSamples = 2;
  std::vector<std::int16_t> block_;
  std::size_t blockUsed_ = 0;
  Sink sink_;
};

}  // namespace pc
