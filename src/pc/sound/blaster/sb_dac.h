#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/board/scheduler.h"
#include "pc/chips/dma.h"
#include "pc/sound/blaster/line_input.h"
#include "pc/sound/output_mix.h"
#include "pc/sound/sound_tap.h"

namespace pc {

class SbMixerStage;

// One DMA transfer as the DSP's command set it up.
struct SbTransfer {
  enum class Kind : std::uint8_t {
    kOutput,   // memory → DAC
    kInput,    // ADC → memory
    kSilence,  // no DMA: the DSP counts samples of silence (command 80h)
  };
  Kind kind = Kind::kOutput;
  bool sixteenBit = false;
  bool isSigned = false;
  bool stereo = false;       // two samples a frame, both sides at each tick (SB 16 commands)
  bool alternating = false;  // SB Pro stereo: one sample a tick, the sides in turn
  bool autoInit = false;
  bool highSpeed = false;  // the DSP takes no command until the block ends
  bool interrupt16 = false;
  int dmaChannel = 1;
  std::uint32_t blockSamples = 1;  // the DSP's count + 1: bytes, or words for 16-bit data
};

// The Sound Blaster's transfer engine and its DAC. The DSP's sample clock ticks at the rate of
// the time constant ((256 − TC) µs a tick) or of the SB 16's rate command; at each tick the
// engine takes one frame from the DMA channel (or gives one to it) and, at the end of each
// block, calls `blockEnd`, from which the card raises its interrupt. Sample k of a transfer
// started at t plays from t + k ticks; the block of n ticks ends at t + n ticks.
//
// Nothing happens per sample in the scheduler: the engine renders whole runs of samples when
// anything needs them (the output mix, a port access of the card, a change of its DMA channel) and
// arms one timer for the next block end. Between its ticks the DAC holds its level. A transfer
// whose DMA channel cannot deliver waits, and goes on from the moment the channel is ready
// again. A tick with no sample to play (the transfer over, or the channel not
// delivering) holds the level for one more tick, time for a program to start the next block;
// then the DAC returns to its midpoint, so a detection probe's byte is not held as an offset.
// A direct write holds, as direct playback needs.
//
// Levels on the mix's scale: an unsigned byte b gives (b − 128) × 256, a signed word w gives
// w. Its tap ("sb") records the frames as the DAC plays them: 8-bit unsigned or 16-bit signed,
// mono or stereo as programmed, at the card's rate (an SB Pro's stereo pair at half its tick
// rate); a direct write (command 10h) is one 8-bit mono frame.
class SbDac : public OutputMix::StreamSource, public Dma::Observer {
 public:
  using BlockEnd = std::function<void(bool interrupt16)>;

  // `firstSideRight`: which speaker an SB Pro stereo transfer's first byte goes to.
  SbDac(OutputMix& mix, Scheduler& scheduler, Dma& dma, bool firstSideRight, BlockEnd blockEnd);
  ~SbDac() override;
  SbDac(const SbDac&) = delete;
  SbDac& operator=(const SbDac&) = delete;

  // Watches a channel the card's DSP may use.
  void WatchChannel(int channel);
  // The mixer chip between the DAC and the speakers (none: heard as the DAC plays).
  void SetOutputStage(SbMixerStage* stage) { stage_ = stage; }
  // What the ADC records, at each of its ticks (none: silence).
  using Input = std::function<LineInput::Levels(TimeNs)>;
  void SetInput(Input input) { input_ = std::move(input); }
  // The held level again through the output stage, after the mixer changed.
  void Reapply(TimeNs now) { SetLevel(leftLevel_, rightLevel_, now); }

  void SetTimeConstant(std::uint8_t timeConstant, TimeNs now);
  void SetRateHz(std::uint32_t rateHz, TimeNs now);
  void Start(const SbTransfer& transfer, TimeNs now);
  // Ends the transfer where it is (a reset of the DSP): no block end follows.
  void Stop(TimeNs now);
  void DirectOutput(std::uint8_t value, TimeNs now);
  // Told at each direct write (true) and at the start of each transfer (false).
  using DirectUse = std::function<void(TimeNs now, bool direct)>;
  void SetDirectUse(DirectUse listener) { directUse_ = std::move(listener); }
  // While on, what the DAC holds is heard on the left alone (card_lpt_pair.h).
  void SetLeftOnly(bool on, TimeNs now);
  // The DSP's loudspeaker switch (D1h/D3h): the DAC goes on, but is not heard while off.
  void SetSpeaker(bool on, TimeNs now);
  void SetLevel(std::int32_t left, std::int32_t right, TimeNs now);
  // An SB Pro stereo transfer's next byte goes to the first side again (after a reset, or when
  // the mixer turns stereo on).
  void ResetStereoSide() {
    nextSideRight_ = firstSideRight_;
    pairOpen_ = false;
  }

  // As of the last render (RenderTo brings them up to a moment).
  bool Running() const { return running_; }
  bool Busy() const { return running_ && transfer_.highSpeed; }
  bool Waiting() const { return stalled_; }
  // The produced rate of the sample clock in Hz (rounded down).
  std::uint32_t TickRateHz() const;
  SoundTap& tap() { return tap_; }

  void RenderTo(TimeNs now) override;
  TimeNs NextChange() const override;
  void DmaAccess(TimeNs now) override { RenderTo(now); }
  void DmaChanged(TimeNs now) override;

 private:
  static constexpr std::size_t kChunkTicks = 256;

  int UnitsPerTick() const;
  int SamplesPerTick() const { return transfer_.stereo ? 2 : 1; }
  void SetClock(std::int64_t numeratorNs, std::int64_t denominator, TimeNs now);
  void Restart(TimeNs at);
  TimeNs TickTime(std::int64_t index) const {
    return origin_ + static_cast<TimeNs>((index * numeratorNs_ + originFraction_) / denominator_);
  }
  void RenderRuns(TimeNs now);
  void RenderChunk(TimeNs now);
  void Play(std::size_t ticks);
  void PlayAlternating(std::size_t ticks, std::uint8_t flip);
  // The ADC's bytes (or words) for `ticks` ticks into raw_.
  void Record(std::size_t ticks);
  void FinishBlock();
  void ArmTimer();
  void UpdateTapFormat();

  OutputMix& outputMix_;
  Scheduler& scheduler_;
  Dma& dma_;
  BlockEnd blockEnd_;
  OutputMix::SourceId left_;
  OutputMix::SourceId right_;
  Scheduler::TimerId timer_;
  SoundTap tap_;
  std::array<bool, Dma::kChannels> watched_{};

  // The sample clock: tick i of the current run is at
  // origin_ + (i × numerator + originFraction_) / denominator.
  std::int64_t numeratorNs_ = 256'000;  // time constant 0 until the program sets one
  std::int64_t denominator_ = 1;
  TimeNs origin_ = 0;
  std::int64_t originFraction_ = 0;
  std::int64_t tickIndex_ = 0;  // the next tick to play
  TimeNs nextTick_ = 0;

  SbTransfer transfer_;
  bool running_ = false;
  bool stalled_ = false;
  bool blockEndPending_ = false;
  TimeNs blockEndTime_ = 0;
  std::uint32_t samplesLeft_ = 0;
  bool rendering_ = false;
  // One tick after the DSP's first tick without a sample to play (the transfer over, or its DMA
  // channel not delivering), its DAC returns to the midpoint.
  TimeNs restAt_ = kNever;

  DirectUse directUse_;
  bool leftOnly_ = false;
  bool speakerOn_ = true;
  bool firstSideRight_;
  bool nextSideRight_;
  std::int32_t leftLevel_ = 0;
  std::int32_t rightLevel_ = 0;
  std::int16_t pendingSide_ = 0;  // the first value of an SB Pro stereo pair, for the tap
  bool pairOpen_ = false;
  SbMixerStage* stage_ = nullptr;
  Input input_;
  bool inputSideRight_ = false;  // an SB Pro stereo recording's next byte

  std::array<std::uint8_t, kChunkTicks * 4> raw_{};
  std::array<TimeNs, kChunkTicks> times_{};
  std::array<std::int32_t, kChunkTicks> lefts_{};
  std::array<std::int32_t, kChunkTicks> rights_{};
};

}  // namespace pc
