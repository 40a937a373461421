/*
 * Records the machine's sound in two ways. MixRecording streams the mixed output to a WAV file and
 * a listener as it is rendered, while TapRecording keeps one device's raw samples in memory and
 * writes them at the end, because the rate is known only from the whole recording. Both work
 * through a sink that captures the object, so the sink is removed before the object goes away.
 * TapSet runs several taps together.
 */
#include "host/media/sound_recording.h"

#include <algorithm>

#include "host/media/output_probe.h"

namespace host {

std::unique_ptr<MixRecording> MixRecording::Start(pc::Machine& machine,
                                                  const std::filesystem::path& path,
                                                  std::string& error) {
  std::unique_ptr<WavWriter> writer;
  if (!path.empty()) {
    writer =
        WavWriter::Create(path, pc::OutputMix::kRateHz, 2, WavWriter::Sample::kSigned16, error);
    if (!writer) return nullptr;
  }
  // What the speakers played before now is not part of the recording.
  pc::OutputMix& mix = machine.outputMix();
  // With no sink attached, the sound up to now is rendered and flushed into nothing; the
  // constructor then attaches the real sink.
  mix.SetSink(nullptr);
  mix.RenderUpTo(machine.clock().Now());
  mix.Flush();
  return std::unique_ptr<MixRecording>(new MixRecording(machine, std::move(writer)));
}

MixRecording::MixRecording(pc::Machine& machine, std::unique_ptr<WavWriter> writer)
    : machine_(machine), writer_(std::move(writer)) {
  machine_.outputMix().SetSink([this](std::span<const std::int16_t> frames) {
    // Samples are interleaved stereo, so 960 values count as 480 frames. Frames are counted even
    // when no file is written.
    frames_ += static_cast<std::int64_t>(frames.size() / 2);
    if (writer_) writer_->Write(frames);
    if (listener_) listener_(frames);
  });
}

MixRecording::~MixRecording() {
  machine_.outputMix().SetSink(nullptr);
}

void MixRecording::Pump() {
  // Rendering follows the machine's clock, so samples reach the sink only as far as that clock has
  // advanced.
  machine_.outputMix().RenderUpTo(machine_.clock().Now());
}

bool MixRecording::Finish(std::string& error) {
  // The tail is rendered and flushed while the sink is still attached; detaching first would lose
  // it. A repeated call skips this and reports the same result.
  if (!finished_) {
    finished_ = true;
    Pump();
    machine_.outputMix().Flush();
    machine_.outputMix().SetSink(nullptr);
    if (writer_) writer_->Close();
  }
  // A recording without a file has nothing that can fail.
  if (!writer_ || writer_->error().empty()) return true;
  error = writer_->error();
  return false;
}

std::unique_ptr<TapRecording> TapRecording::Start(pc::OutputMix& mix, std::string_view name,
                                                  const std::filesystem::path& path,
                                                  std::string& error) {
  pc::SoundTap* tap = mix.FindTap(name);
  if (tap == nullptr) {
    error = "no sound device called \"" + std::string(name) + "\"; there are:";
    for (const std::string& known : mix.TapNames()) error += " " + known;
    return nullptr;
  }
  // The file is written at the end: a path it cannot take fails the run before it starts.
  if (!CanWrite(path, error)) return nullptr;
  return std::unique_ptr<TapRecording>(new TapRecording(*tap, path));
}

TapRecording::TapRecording(pc::SoundTap& tap, std::filesystem::path path)
    : tap_(tap),
      path_(std::move(path)),
      channels_(tap.channels()),
      bitsPerSample_(tap.bitsPerSample()) {
  tap_.SetSink([this](pc::TimeNs time, std::span<const std::int16_t> frame) { Add(time, frame); });
}

TapRecording::~TapRecording() {
  tap_.SetSink(nullptr);
}

void TapRecording::Add(pc::TimeNs time, std::span<const std::int16_t> frame) {
  // One WAV file holds a single format, so a change of channels or sample size discards everything
  // recorded before it and starts afresh.
  if (tap_.channels() != channels_ || tap_.bitsPerSample() != bitsPerSample_) {
    channels_ = tap_.channels();
    bitsPerSample_ = tap_.bitsPerSample();
    bytes_.clear();
    intervals_.clear();
    statedRates_.clear();
    // A negative time marks that there is no previous frame, so the first frame adds no interval.
    lastTime_ = -1;
  }
  if (tap_.rateHz() > 0) ++statedRates_[tap_.rateHz()];
  if (lastTime_ >= 0) {
    const std::int64_t clockHz = tap_.clockHz();
    // Rounds the gap to the nearest tick of the device's clock: 45351 ns at 1 MHz is 45 ticks. The
    // 128-bit product keeps long gaps from overflowing.
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<__int128>(time - lastTime_) * clockHz + pc::kNsPerSecond / 2) /
        pc::kNsPerSecond);
    if (ticks > 0) ++intervals_[ticks];
  }
  lastTime_ = time;
  for (const std::int16_t value : frame) {
    if (bitsPerSample_ == 8) {
      bytes_.push_back(static_cast<std::uint8_t>(value));
    } else {
      // Stored low byte first, the order in which Finish puts the values together again.
      bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
      bytes_.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
  }
}

// Picks the commonest stated rate if at least half the frames came with one, and otherwise derives
// the rate from the commonest interval. Taking the commonest rather than the average keeps pauses
// from dragging the rate down. With a 1 MHz clock and mostly 45 ticks, the result is 22222 Hz.
int TapRecording::RateHz() const {
  std::int64_t stated = 0;
  int statedBest = 0;
  std::int64_t statedBestCount = 0;
  for (const auto& [rate, count] : statedRates_) {
    stated += count;
    if (count > statedBestCount) {
      statedBest = rate;
      statedBestCount = count;
    }
  }
  if (2 * stated >= frames() && statedBest > 0) return statedBest;
  std::int64_t bestTicks = 0;
  std::int64_t bestCount = 0;
  for (const auto& [ticks, count] : intervals_) {
    if (count > bestCount) {
      bestTicks = ticks;
      bestCount = count;
    }
  }
  // No interval exists with fewer than two frames, or when all share one time; the fallback also
  // avoids a division by zero.
  return bestTicks == 0 ? kFallbackRateHz : static_cast<int>(tap_.clockHz() / bestTicks);
}

std::int64_t TapRecording::frames() const {
  const std::size_t bytesPerFrame =
      static_cast<std::size_t>(channels_) * (bitsPerSample_ == 8 ? 1 : 2);
  return static_cast<std::int64_t>(bytes_.size() / bytesPerFrame);
}

bool TapRecording::Finish(std::string& error) {
  if (finished_) return true;
  finished_ = true;
  // Detached before writing, so no frame can change the format or the bytes while they are read.
  tap_.SetSink(nullptr);
  const bool eight = bitsPerSample_ == 8;
  auto writer = WavWriter::Create(
      path_, RateHz(), channels_,
      eight ? WavWriter::Sample::kUnsigned8 : WavWriter::Sample::kSigned16, error);
  if (!writer) return false;
  // In pieces, so that a long recording is not held twice.
  const std::size_t bytesPerValue = eight ? 1 : 2;
  std::vector<std::int16_t> samples;
  // Counted in values, so a piece is 65536 bytes of 8-bit sound or 131072 bytes of 16-bit sound,
  // and a 16-bit value is never split between pieces.
  constexpr std::size_t kChunkValues = 1 << 16;
  for (std::size_t start = 0; start < bytes_.size(); start += kChunkValues * bytesPerValue) {
    const std::size_t end = std::min(bytes_.size(), start + kChunkValues * bytesPerValue);
    samples.clear();
    for (std::size_t i = start; i + bytesPerValue <= end; i += bytesPerValue) {
      // Bytes 0x34, 0x12 become 0x1234; 8-bit values stay in the range 0 to 255.
      samples.push_back(eight ? bytes_[i]
                              : static_cast<std::int16_t>(bytes_[i] | bytes_[i + 1] << 8));
    }
    if (!writer->Write(samples)) break;
  }
  if (!writer->Close()) {
    error = writer->error();
    return false;
  }
  return true;
}

bool TapSet::Start(pc::Machine& machine,
                   const std::vector<std::pair<std::string, std::filesystem::path>>& taps,
                   std::string& error) {
  for (const auto& [name, path] : taps) {
    auto tap = TapRecording::Start(machine.outputMix(), name, path, error);
    // Stops at the first failure; taps started earlier stay in the set and keep recording until it
    // is finished or destroyed.
    if (!tap) return false;
    taps_.push_back(std::move(tap));
  }
  return true;
}

bool TapSet::Finish(std::string& error) {
  bool ok = true;
  // Finish is called before ok is tested, so one failed tap does not keep the others from writing
  // their files.
  for (auto& tap : taps_) ok = tap->Finish(error) && ok;
  taps_.clear();
  return ok;
}

}  // namespace host
