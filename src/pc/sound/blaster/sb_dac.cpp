/*
 * Turns DMA blocks and directly written bytes into timed levels for the mix, and records input the
 * other way. Work is lazy: RenderTo catches up with the ticks due, RenderRuns alternates
 * RenderChunk with FinishBlock, and the scheduler timer mainly makes sure a block's end is not
 * missed. Tick times are counted from origin_ as a fraction, numeratorNs_ over denominator_, so
 * rounding does not build up. Changes of clock or transfer render up to `now` first, so that
 * earlier ticks keep the old settings. A channel that runs dry stalls the transfer until
 * DmaChanged revives it.
 */
#include "pc/sound/blaster/sb_dac.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/chips/pit.h"
#include "pc/sound/blaster/sb_mixer_stage.h"

namespace pc {

namespace {

// The SB 16's rate commands take 5,000 to 45,000 Hz.
constexpr std::uint32_t kMinRateHz = 5'000;
constexpr std::uint32_t kMaxRateHz = 45'000;

// Centres an unsigned byte on zero and scales it to 16 bits: 0 gives -32768, 128 gives 0 and 255
// gives 32512.
constexpr std::int32_t LevelOfByte(std::uint8_t unsignedByte) {
  return (static_cast<std::int32_t>(unsignedByte) - 128) * 256;
}

}  // namespace

SbDac::SbDac(OutputMix& mix, Scheduler& scheduler, Dma& dma, bool firstSideRight, BlockEnd blockEnd)
    : outputMix_(mix),
      scheduler_(scheduler),
      dma_(dma),
      blockEnd_(std::move(blockEnd)),
      left_(mix.AddSource(OutputMix::Pan::kLeft, OutputMix::Coupling::kAc)),
      right_(mix.AddSource(OutputMix::Pan::kRight, OutputMix::Coupling::kAc)),
      timer_(scheduler.Add("sb dac", Scheduler::Kind::kHardware,
                           [this](TimeNs due) { RenderTo(due); })),
      tap_("sb", 1, 8, Pit::kClockHz),
      firstSideRight_(firstSideRight),
      nextSideRight_(firstSideRight) {
  outputMix_.AddStreamSource(*this);
  outputMix_.AddTap(tap_);
}

SbDac::~SbDac() {
  // Observers and the timer refer to this object, so they are detached before its sources leave
  // the mix; channels that were not watched are left alone.
  for (int c = 0; c < Dma::kChannels; ++c) {
    if (watched_[c]) dma_.SetObserver(c, nullptr);
  }
  scheduler_.Remove(timer_);
  outputMix_.RemoveTap(tap_);
  outputMix_.RemoveStreamSource(*this);
  outputMix_.RemoveSource(right_);
  outputMix_.RemoveSource(left_);
}

void SbDac::WatchChannel(int channel) {
  watched_[channel] = true;
  dma_.SetObserver(channel, this);
}

int SbDac::UnitsPerTick() const {
  if (transfer_.kind == SbTransfer::Kind::kSilence) return 0;
  const int bytes = SamplesPerTick() * (transfer_.sixteenBit ? 2 : 1);
  // A stereo 16-bit tick is 4 bytes, or 2 units on a channel of two-byte units. The floor of 1
  // covers an 8-bit mono tick on such a channel, which would otherwise come to 0 and be divided by
  // in RenderChunk.
  return std::max(1, bytes / Dma::BytesPerUnit(transfer_.dmaChannel));
}

std::uint32_t SbDac::TickRateHz() const {
  return static_cast<std::uint32_t>(denominator_ * kNsPerSecond / numeratorNs_);
}

void SbDac::SetTimeConstant(std::uint8_t timeConstant, TimeNs now) {
  // The constant counts down from 256 in microseconds: 211 gives a period of 45 µs, about 22,222
  // ticks a second.
  SetClock((256 - static_cast<std::int64_t>(timeConstant)) * kNsPerMicrosecond, 1, now);
}

void SbDac::SetRateHz(std::uint32_t rateHz, TimeNs now) {
  // The period is kept as a fraction because most rates do not divide a second evenly: 44,100 Hz
  // is 22,675 ns and 32,500/44,100.
  SetClock(kNsPerSecond, std::clamp(rateHz, kMinRateHz, kMaxRateHz), now);
}

void SbDac::SetClock(std::int64_t numeratorNs, std::int64_t denominator, TimeNs now) {
  // Ticks up to `now` must be timed by the old clock before its fields are overwritten.
  RenderTo(now);
  outputMix_.StreamChanged();
  numeratorNs_ = numeratorNs;
  denominator_ = denominator;
  // The tick already due keeps its moment; the new period counts from there.
  if (running_ && !stalled_) Restart(nextTick_);
  UpdateTapFormat();
  ArmTimer();
}

// Makes `at` tick 0 of a new count. The four fields belong together: changing one alone would
// shift the later ticks.
void SbDac::Restart(TimeNs at) {
  origin_ = at;
  originFraction_ = 0;
  tickIndex_ = 0;
  nextTick_ = at;
}

void SbDac::Start(const SbTransfer& transfer, TimeNs now) {
  // Plays what the previous transfer still owes before its description is replaced.
  RenderTo(now);
  outputMix_.StreamChanged();
  // Announces the end of direct output. A CardLptPair then lifts its left-only setting, which
  // matters because the runs sent by Play do not look at leftOnly_.
  if (directUse_) directUse_(now, false);
  transfer_ = transfer;
  inputSideRight_ = false;
  running_ = true;
  stalled_ = false;
  blockEndPending_ = false;
  restAt_ = kNever;
  // A block of 0 samples counts as 1, so that there is a tick to play before the block ends.
  samplesLeft_ = std::max<std::uint32_t>(1, transfer.blockSamples);
  Restart(now);
  if (transfer.kind == SbTransfer::Kind::kSilence) SetLevel(0, 0, now);
  if (transfer.kind == SbTransfer::Kind::kOutput) UpdateTapFormat();
  ArmTimer();
}

void SbDac::Stop(TimeNs now) {
  RenderTo(now);
  outputMix_.StreamChanged();
  running_ = false;
  stalled_ = false;
  // A block end still in the future is dropped with the transfer, and blockEnd_ is not called for
  // it.
  blockEndPending_ = false;
  scheduler_.Disarm(timer_);
}

void SbDac::SetLevel(std::int32_t left, std::int32_t right, TimeNs now) {
  RenderTo(now);
  // The levels are kept as played, even when the speaker is off and the mix gets 0, so SetSpeaker
  // and SetLeftOnly can bring them back by setting them again.
  leftLevel_ = left;
  rightLevel_ = right;
  if (stage_ != nullptr) stage_->Hold(left, right);
  outputMix_.SetLevel(left_, now, speakerOn_ ? left : 0);
  outputMix_.SetLevel(right_, now, speakerOn_ && !leftOnly_ ? right : 0);
}

void SbDac::SetLeftOnly(bool on, TimeNs now) {
  leftOnly_ = on;
  SetLevel(leftLevel_, rightLevel_, now);
}

void SbDac::DirectOutput(std::uint8_t value, TimeNs now) {
  RenderTo(now);
  if (directUse_) directUse_(now, true);
  // Rate 0 marks bytes that arrive at the program's own pace. The format is set again only when it
  // differs, not at each byte.
  if (tap_.channels() != 1 || tap_.bitsPerSample() != 8 || tap_.rateHz() != 0) {
    tap_.SetFormat(1, 8, 0);
  }
  tap_.Record(now, value);
  // Cancels a return to zero left by an earlier transfer, which would otherwise cut this byte
  // short.
  restAt_ = kNever;
  SetLevel(LevelOfByte(value), LevelOfByte(value), now);
}

void SbDac::SetSpeaker(bool on, TimeNs now) {
  RenderTo(now);
  speakerOn_ = on;
  SetLevel(leftLevel_, rightLevel_, now);
}

void SbDac::UpdateTapFormat() {
  if (transfer_.kind != SbTransfer::Kind::kOutput) return;
  const bool twoSides = transfer_.stereo || transfer_.alternating;
  // With alternating sides a stereo frame takes two ticks: a 23 µs clock ticks at 43,478 Hz, and
  // the tap is told 21,739.
  const std::uint32_t rate = TickRateHz() / (transfer_.alternating ? 2 : 1);
  tap_.SetFormat(twoSides ? 2 : 1, transfer_.sixteenBit ? 16 : 8, static_cast<int>(rate));
}

void SbDac::RenderTo(TimeNs now) {
  // SetLevel and a block-end callback that starts or stops a transfer come back here while
  // RenderRuns is at work; its loop picks up their changes.
  if (rendering_) return;
  if (running_ && !stalled_ && (blockEndPending_ ? blockEndTime_ <= now : nextTick_ <= now)) {
    RenderRuns(now);
  }
  if ((!running_ || stalled_) && restAt_ <= now) {
    const TimeNs at = restAt_;
    // Cleared before SetLevel, which calls RenderTo again and would otherwise find the same rest
    // still due.
    restAt_ = kNever;
    SetLevel(0, 0, at);
  }
}

// The next moment the output may change by itself: a block's end, a tick, or the return to zero
// once nothing plays; kNever when none is coming.
TimeNs SbDac::NextChange() const {
  if (!running_ || stalled_) return restAt_;
  return blockEndPending_ ? blockEndTime_ : nextTick_;
}

void SbDac::RenderRuns(TimeNs now) {
  rendering_ = true;
  for (;;) {
    if (blockEndPending_) {
      if (blockEndTime_ > now) break;
      FinishBlock();
      // The callback in FinishBlock may have stopped the card, or started a new transfer that the
      // loop then carries on with.
      if (!running_) break;
      continue;
    }
    if (stalled_ || nextTick_ > now) break;
    RenderChunk(now);
  }
  rendering_ = false;
  // Armed once after the loop, since the state may have changed several times inside it.
  ArmTimer();
}

void SbDac::RenderChunk(TimeNs now) {
  const std::uint32_t samplesPerTick = static_cast<std::uint32_t>(SamplesPerTick());
  // Rounded up: 5 samples at 2 a tick need 3 ticks. The limit keeps a chunk from running past its
  // block's end or the buffers.
  const std::size_t ticksLeft = (samplesLeft_ + samplesPerTick - 1) / samplesPerTick;
  const std::size_t limit = std::min(kChunkTicks, ticksLeft);

  // Tick times by whole nanoseconds and a remainder, exactly as TickTime would give them.
  const std::int64_t quotient = numeratorNs_ / denominator_;
  const std::int64_t remainder = numeratorNs_ % denominator_;
  std::int64_t fraction = (tickIndex_ * numeratorNs_ + originFraction_) % denominator_;
  // Ticks up to now: index i is due while i × numerator + originFraction_ is below
  // (now − origin_ + 1) × denominator.
  const std::int64_t dueBelow = (now - origin_ + 1) * denominator_ - originFraction_;
  // The division rounds up. With a period of 1000/3 ns, origin 0 and now 999, dueBelow is 3,000
  // and 3 ticks are due, at 0, 333 and 666; those already played are then taken off.
  const std::int64_t due = (dueBelow + numeratorNs_ - 1) / numeratorNs_ - tickIndex_;
  const std::size_t count =
      std::min(limit, static_cast<std::size_t>(std::max<std::int64_t>(0, due)));
  TimeNs t = nextTick_;
  if (remainder == 0) {
    // A time constant's clock: whole microseconds.
    for (std::size_t i = 0; i < count; ++i, t += quotient) times_[i] = t;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      times_[i] = t;
      t += quotient;
      fraction += remainder;
      // A whole nanosecond is added when the remainders fill one. At 44,100 Hz the fraction goes
      // 0, 32,500, then 65,000, which carries and leaves 20,900, so the times run 0, 22,675,
      // 45,351.
      const bool carry = fraction >= denominator_;
      fraction -= carry ? denominator_ : 0;
      t += carry ? 1 : 0;
    }
  }

  std::size_t played = count;
  const int channel = transfer_.dmaChannel;
  if (transfer_.kind == SbTransfer::Kind::kOutput) {
    const std::size_t units = count * static_cast<std::size_t>(UnitsPerTick());
    // The channel may deliver less than was asked for; `played` counts whole ticks.
    played = dma_.Read(channel, raw_.data(), units) / static_cast<std::size_t>(UnitsPerTick());
    if (played > 0) Play(played);
  } else if (transfer_.kind == SbTransfer::Kind::kInput) {
    const std::size_t units = count * static_cast<std::size_t>(UnitsPerTick());
    Record(count);
    played = dma_.Write(channel, raw_.data(), units) / static_cast<std::size_t>(UnitsPerTick());
  }

  tickIndex_ += static_cast<std::int64_t>(played);
  // After a short delivery t has run ahead of what was played, so the time is worked out from the
  // index.
  nextTick_ = played == count ? t : TickTime(tickIndex_);
  const std::uint32_t consumed = static_cast<std::uint32_t>(played) * samplesPerTick;
  // The last tick may hold more samples than the block has left, as with an odd count in stereo;
  // plain subtraction would wrap around.
  samplesLeft_ = consumed >= samplesLeft_ ? 0 : samplesLeft_ - consumed;
  if (samplesLeft_ == 0) {
    blockEndPending_ = true;
    // The end falls one period after the last tick, so the last sample gets its full length before
    // the interrupt.
    blockEndTime_ = nextTick_;
  } else if (played < count) {
    stalled_ = true;  // the channel cannot deliver: wait for it at this tick
    // The last level is held through the first missing tick and falls to zero at the next, unless
    // DmaChanged resumes the transfer before then.
    restAt_ = TickTime(tickIndex_ + 1);
  }
}

void SbDac::Play(std::size_t ticks) {
  const std::uint8_t* raw = raw_.data();
  if (!transfer_.sixteenBit) {
    // Brings signed bytes to the unsigned form that LevelOfByte expects: signed 0 becomes 80h,
    // level 0.
    const std::uint8_t flip = transfer_.isSigned ? 0x80 : 0x00;
    if (transfer_.stereo) {
      for (std::size_t i = 0; i < ticks; ++i) {
        lefts_[i] = LevelOfByte(static_cast<std::uint8_t>(raw[2 * i] ^ flip));
        rights_[i] = LevelOfByte(static_cast<std::uint8_t>(raw[2 * i + 1] ^ flip));
      }
      if (tap_.Active()) {
        for (std::size_t i = 0; i < ticks; ++i) {
          tap_.Record(times_[i], static_cast<std::uint8_t>(raw[2 * i] ^ flip),
                      static_cast<std::uint8_t>(raw[2 * i + 1] ^ flip));
        }
      }
    } else if (transfer_.alternating) {
      PlayAlternating(ticks, flip);
    } else {
      for (std::size_t i = 0; i < ticks; ++i) {
        lefts_[i] = LevelOfByte(static_cast<std::uint8_t>(raw[i] ^ flip));
      }
      if (tap_.Active()) {
        for (std::size_t i = 0; i < ticks; ++i) {
          tap_.Record(times_[i], static_cast<std::uint8_t>(raw[i] ^ flip));
        }
      }
    }
  } else {
    // The reverse of the byte case, since words are used as signed levels: unsigned 8000h becomes
    // 0.
    const std::uint16_t flip = transfer_.isSigned ? 0x0000 : 0x8000;
    const auto word = [raw, flip](std::size_t k) {
      std::uint16_t value;
      if constexpr (std::endian::native == std::endian::little) {
        // The data is low byte first, as the host's own words are here; memcpy reads it without
        // requiring alignment.
        std::memcpy(&value, raw + 2 * k, sizeof value);
      } else {
        value = static_cast<std::uint16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
      }
      return static_cast<std::int16_t>(value ^ flip);
    };
    if (transfer_.stereo) {
      for (std::size_t i = 0; i < ticks; ++i) {
        lefts_[i] = word(2 * i);
        rights_[i] = word(2 * i + 1);
      }
      if (tap_.Active()) {
        for (std::size_t i = 0; i < ticks; ++i) {
          tap_.Record(times_[i], static_cast<std::int16_t>(lefts_[i]),
                      static_cast<std::int16_t>(rights_[i]));
        }
      }
    } else {
      for (std::size_t i = 0; i < ticks; ++i) lefts_[i] = word(i);
      if (tap_.Active()) {
        for (std::size_t i = 0; i < ticks; ++i) {
          tap_.Record(times_[i], static_cast<std::int16_t>(lefts_[i]));
        }
      }
    }
  }
  const bool twoSides = transfer_.stereo || transfer_.alternating;
  std::int32_t* rights = twoSides ? rights_.data() : lefts_.data();
  // Stored before the speaker test, so that switching the speaker on later finds the level of the
  // last tick.
  leftLevel_ = lefts_[ticks - 1];
  rightLevel_ = rights[ticks - 1];
  if (!speakerOn_) return;
  // Ticks are at least the clock's whole period apart; bytes and words are 16-bit levels.
  const OutputMix::RunFacts facts{numeratorNs_ / denominator_, true};
  if (stage_ != nullptr) {
    // The stage gets writable views of both sides, so mono needs a real copy on the right instead
    // of sharing lefts_.
    if (!twoSides) std::copy_n(lefts_.begin(), ticks, rights_.begin());
    rights = rights_.data();
    stage_->Output(std::span<std::int32_t>(lefts_.data(), ticks),
                   std::span<std::int32_t>(rights_.data(), ticks), facts.minSpacingNs);
  }
  outputMix_.SetLevels(left_, right_, std::span<const TimeNs>(times_.data(), ticks),
                       std::span<const std::int32_t>(lefts_.data(), ticks),
                       std::span<const std::int32_t>(rights, ticks), facts);
}

// SB Pro stereo: one byte a tick, to the sides in turn; the tap hears each completed pair.
void SbDac::PlayAlternating(std::size_t ticks, std::uint8_t flip) {
  const std::uint8_t* raw = raw_.data();
  const bool recording = tap_.Active();
  // Each tick sends both sides, the new byte on one and the held level on the other, so the run
  // starts from the last levels.
  std::int32_t left = leftLevel_;
  std::int32_t right = rightLevel_;
  for (std::size_t i = 0; i < ticks; ++i) {
    const auto b = static_cast<std::uint8_t>(raw[i] ^ flip);
    (nextSideRight_ ? right : left) = LevelOfByte(b);
    nextSideRight_ = !nextSideRight_;
    lefts_[i] = left;
    rights_[i] = right;
    if (recording) {
      if (pairOpen_) {
        // nextSideRight_ has already been flipped: true here means this byte was the left one and
        // the pending byte the right.
        tap_.Record(times_[i], nextSideRight_ ? b : pendingSide_,
                    nextSideRight_ ? pendingSide_ : b);
      } else {
        pendingSide_ = b;
      }
    }
    pairOpen_ = !pairOpen_;
  }
}

// Unsigned bytes, or words low byte first, as the transfer's format says; an SB Pro stereo
// recording takes the sides in turn, left first; a mono one hears both sides together.
void SbDac::Record(std::size_t ticks) {
  std::uint8_t* out = raw_.data();
  const auto put = [&out, this](std::int32_t level) {
    const std::int32_t v = std::clamp(level, -32768, 32767);
    if (transfer_.sixteenBit) {
      const auto word = static_cast<std::uint16_t>(v ^ (transfer_.isSigned ? 0 : 0x8000));
      *out++ = static_cast<std::uint8_t>(word);
      *out++ = static_cast<std::uint8_t>(word >> 8);
    } else {
      // Keeps the high byte and moves it to unsigned: -32768 gives 0, 0 gives 128 and 32767 gives
      // 255.
      const auto byte = static_cast<std::uint8_t>((v >> 8) + 128);
      *out++ = static_cast<std::uint8_t>(byte ^ (transfer_.isSigned ? 0x80 : 0x00));
    }
  };
  for (std::size_t i = 0; i < ticks; ++i) {
    // With no input connected the recording still runs and delivers silence, so the block ends on
    // time.
    const LineInput::Levels in = input_ ? input_(times_[i]) : LineInput::Levels{};
    if (transfer_.stereo) {
      put(in.left);
      put(in.right);
    } else if (transfer_.alternating) {
      put(inputSideRight_ ? in.right : in.left);
      inputSideRight_ = !inputSideRight_;
    } else {
      put((in.left + in.right) / 2);
    }
  }
}

void SbDac::FinishBlock() {
  blockEndPending_ = false;
  if (transfer_.autoInit) {
    samplesLeft_ = std::max<std::uint32_t>(1, transfer_.blockSamples);
    // Count the next block's ticks from its first one, keeping the fraction exact.
    const std::int64_t total = tickIndex_ * numeratorNs_ + originFraction_;
    // Whole nanoseconds move into the origin and the rest is carried over: 4 ticks of 1000/3 ns
    // advance it by 1,333 and leave a fraction of 1. This also keeps the products small over a
    // long auto-init transfer.
    origin_ += static_cast<TimeNs>(total / denominator_);
    originFraction_ = total % denominator_;
    tickIndex_ = 0;
  } else {
    running_ = false;
    if (transfer_.kind == SbTransfer::Kind::kOutput) restAt_ = TickTime(tickIndex_ + 1);
  }
  // Comes last because the callback may start or stop a transfer, and anything set after it would
  // overwrite that.
  blockEnd_(transfer_.interrupt16);
}

void SbDac::ArmTimer() {
  if (!running_ || stalled_) {
    scheduler_.Disarm(timer_);
    return;
  }
  if (blockEndPending_) {
    scheduler_.Arm(timer_, blockEndTime_);
    return;
  }
  const std::uint32_t samplesPerTick = static_cast<std::uint32_t>(SamplesPerTick());
  const std::int64_t ticksLeft = (samplesLeft_ + samplesPerTick - 1) / samplesPerTick;
  // A channel that will run dry first leaves the transfer waiting; its change re-arms this.
  if (transfer_.kind != SbTransfer::Kind::kSilence &&
      dma_.UnitsBeforeStop(transfer_.dmaChannel) <
          static_cast<std::size_t>(ticksLeft) * static_cast<std::size_t>(UnitsPerTick())) {
    scheduler_.Disarm(timer_);
    return;
  }
  // One wake-up for the rest of the block, at its end, rather than one a sample; the ticks between
  // are rendered when RenderTo is next called.
  scheduler_.Arm(timer_, TickTime(tickIndex_ + ticksLeft));
}

void SbDac::DmaChanged(TimeNs now) {
  outputMix_.StreamChanged();
  if (running_ && stalled_ && dma_.Ready(transfer_.dmaChannel)) {
    stalled_ = false;
    restAt_ = kNever;
    // Resumes at the missed tick if that is still ahead, otherwise at `now`; ticks that passed
    // during the stall are not made up.
    Restart(std::max(nextTick_, now));
  }
  ArmTimer();
}

}  // namespace pc
