#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/media/wav_writer.h"
#include "pc/machine.h"

namespace host {

// Records the machine's speakers into a 16-bit stereo 48 kHz WAV while the machine runs. The
// file starts at the moment recording starts; call Pump from the run loop (after each Halt is
// fine: it costs nothing when little time has passed) and Finish at the end. With an empty
// path there is no WAV, only the listener.
class MixRecording {
 public:
  static std::unique_ptr<MixRecording> Start(pc::Machine& machine,
                                             const std::filesystem::path& path, std::string& error);
  ~MixRecording();
  MixRecording(const MixRecording&) = delete;
  MixRecording& operator=(const MixRecording&) = delete;

  // Renders the speakers up to the machine's current time.
  void Pump();
  // Also hands every frame recorded from now on to `listener` (a video's sound track).
  void SetListener(pc::OutputMix::Sink listener) { listener_ = std::move(listener); }
  // Renders up to now, writes what is left and closes the file; false (and why) on failure.
  bool Finish(std::string& error);
  std::int64_t frames() const { return frames_; }
  // A write to the WAV has failed (the disk is full, say): the rest would be lost as well.
  bool Failed() const { return writer_ && !writer_->error().empty(); }

 private:
  MixRecording(pc::Machine& machine, std::unique_ptr<WavWriter> writer);

  pc::Machine& machine_;
  std::unique_ptr<WavWriter> writer_;  // nullptr without a WAV
  pc::OutputMix::Sink listener_;
  std::int64_t frames_ = 0;
  bool finished_ = false;
};

// Collects one device's tap (pc::SoundTap) and writes it as a WAV at the device's own rate:
// 8-bit unsigned (or 16-bit) with the tap's channels, one frame per value the device received.
// The rate is the device's own when it states one (most frames decide); otherwise it comes from
// the times between frames: the most common interval, rounded to whole ticks of the tap's clock,
// gives clock / ticks (1,193,182 / 27 = 44,191 Hz for a divisor of 27), so it matches the
// timer's own arithmetic. A WAV holds one format: when the device changes its format, the
// frames of the old one are dropped and the recording starts again. The values are kept until
// Finish.
class TapRecording {
 public:
  static constexpr int kFallbackRateHz = 8'000;  // a tap with fewer than two frames

  // Fails (nullptr, `error` lists the names) if the machine has no tap of that name.
  static std::unique_ptr<TapRecording> Start(pc::OutputMix& mix, std::string_view name,
                                             const std::filesystem::path& path, std::string& error);
  ~TapRecording();
  TapRecording(const TapRecording&) = delete;
  TapRecording& operator=(const TapRecording&) = delete;

  // The rate the file gets, from what has been recorded so far.
  int RateHz() const;
  std::int64_t frames() const;
  bool Finish(std::string& error);

 private:
  TapRecording(pc::SoundTap& tap, std::filesystem::path path);
  void Add(pc::TimeNs time, std::span<const std::int16_t> frame);

  pc::SoundTap& tap_;
  std::filesystem::path path_;
  std::vector<std::uint8_t> bytes_;                 // 8-bit values, or 16-bit ones little-endian
  std::map<std::int64_t, std::int64_t> intervals_;  // ticks between frames → how often
  std::map<int, std::int64_t> statedRates_;         // the device's own rate → frames
  int channels_ = 0;
  int bitsPerSample_ = 0;
  pc::TimeNs lastTime_ = -1;
  bool finished_ = false;
};

// The requested taps (device name, WAV file) while a machine runs. Start fails (with the reason)
// on an unknown name.
class TapSet {
 public:
  bool Start(pc::Machine& machine,
             const std::vector<std::pair<std::string, std::filesystem::path>>& taps,
             std::string& error);
  bool Finish(std::string& error);

 private:
  std::vector<std::unique_ptr<TapRecording>> taps_;
};

}  // namespace host
