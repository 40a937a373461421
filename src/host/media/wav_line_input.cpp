/*
 * Decodes a whole sound file into stereo pairs up front, then answers each request for a level
 * from memory by time alone. The first At call fixes the origin, so playback starts when the card
 * first listens, and nothing moves that origin afterwards.
 */
#include "host/media/wav_line_input.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace host {

std::shared_ptr<WavLineInput> WavLineInput::Open(const std::filesystem::path& path,
                                                 std::string& error) {
  // Zeroed because libsndfile expects a clean format field when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = "cannot read \"" + path.string() + "\": " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    sf_close(file);
    error = "\"" + path.string() + "\" holds no sound";
    return nullptr;
  }
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<short> block(4096 * channels);
  std::vector<Levels> frames;
  frames.reserve(static_cast<std::size_t>(info.frames));
  for (;;) {
    // The count is in frames, not samples, which is why the block holds 4096 times the channels.
    const sf_count_t got = sf_readf_short(file, block.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i) {
      const short* f = block.data() + static_cast<std::size_t>(i) * channels;
      frames.push_back({f[0], channels > 1 ? f[1] : f[0]});
    }
  }
  sf_close(file);
  return std::make_shared<WavLineInput>(std::move(frames), info.samplerate);
}

WavLineInput::Levels WavLineInput::At(pc::TimeNs now) {
  if (!origin_) origin_ = now;
  if (now < *origin_ || frames_.empty()) return {};
  const pc::FramePosition at = pc::FramePositionAt(now - *origin_, rateHz_);
  const std::int64_t index = at.frame;
  const std::int64_t fraction = at.billionths;
  if (index >= static_cast<std::int64_t>(frames_.size())) return {};
  const Levels a = frames_[static_cast<std::size_t>(index)];
  // After the last frame the blend goes towards silence rather than reading past the end.
  const Levels b = index + 1 < static_cast<std::int64_t>(frames_.size())
                       ? frames_[static_cast<std::size_t>(index + 1)]
                       : Levels{};
  // From 100 to 200 with a fraction of 250,000,000 this gives 125. The product needs 64 bits, as
  // the fraction comes close to a billion.
  const auto mix = [fraction](std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(x + (static_cast<std::int64_t>(y - x) * fraction) /
                                             pc::kNsPerSecond);
  };
  return {mix(a.left, b.left), mix(a.right, b.right)};
}

}  // namespace host
