#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace host {

// A PCM WAV file written through libsndfile: 8-bit unsigned or 16-bit signed samples.
class WavWriter {
 public:
  enum class Sample { kUnsigned8, kSigned16 };

  // Creates (or replaces) the file; on failure answers nullptr and says why in `error`.
  static std::unique_ptr<WavWriter> Create(const std::filesystem::path& path, int rateHz,
                                           int channels, Sample sample, std::string& error);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Interleaved frames; 8-bit files take values 0..255. They reach the file in pieces of
  // kPieceSamples (a write of the file system costs the same for two kilobytes as for 64), so
  // a failure may show only at a later call. False once a write has failed.
  bool Write(std::span<const std::int16_t> samples);
  // Completes the header. False if anything failed; `error` then says what. After a failed
  // write (a full disk, say) the file is left a valid WAV of the whole frames that reached it.
  bool Close();

  // Frames taken so far, written or still to be.
  std::int64_t frames() const { return frames_; }
  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kPieceSamples = 32'768;

  int BytesPerFrame() const { return channels_ * (sample_ == Sample::kSigned16 ? 2 : 1); }

  WavWriter(sf_private_tag* file, std::filesystem::path path, int channels, Sample sample);
  bool WritePending();

  sf_private_tag* file_;
  std::filesystem::path path_;
  int channels_;
  Sample sample_;
  std::int64_t frames_ = 0;
  std::string error_;
  std::vector<std::int16_t> pending_;
};

}  // namespace host
