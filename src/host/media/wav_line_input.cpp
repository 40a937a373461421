#include "host/media/wav_line_input.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace host {

std::optional<LineInChoice> ParseLineIn(std::string_view text, std::string& error) {
  LineInChoice choice;
  if (text == "none") return choice;
  if (text == "capture" || text.starts_with("capture:")) {
    choice.kind = LineInChoice::Kind::kCapture;
    if (text.size() > 8) choice.device = std::string(text.substr(8));
    return choice;
  }
  if (text.empty()) {
    error = "give a sound file, capture[:NAME] or none";
    return std::nullopt;
  }
  choice.kind = LineInChoice::Kind::kFile;
  choice.file = std::filesystem::path(text);
  return choice;
}

bool ApplyLineIn(std::string_view text, MachineSetup& setup, std::ostream& errors) {
  std::string error;
  const auto choice = ParseLineIn(text, error);
  if (!choice) {
    errors << "ondascope: --line-in: " << error << '\n';
    return false;
  }
  if (choice->kind == LineInChoice::Kind::kFile) {
    setup.lineIn = WavLineInput::Open(choice->file, error);
    if (!setup.lineIn) {
      errors << "ondascope: --line-in: " << error << '\n';
      return false;
    }
  } else if (choice->kind == LineInChoice::Kind::kCapture) {
    setup.captureDevice = choice->device;
  }
  return true;
}

std::shared_ptr<WavLineInput> WavLineInput::Open(const std::filesystem::path& path,
                                                 std::string& error) {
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
  const Levels b = index + 1 < static_cast<std::int64_t>(frames_.size())
                       ? frames_[static_cast<std::size_t>(index + 1)]
                       : Levels{};
  const auto mix = [fraction](std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(x + (static_cast<std::int64_t>(y - x) * fraction) /
                                             pc::kNsPerSecond);
  };
  return {mix(a.left, b.left), mix(a.right, b.right)};
}

}  // namespace host
