#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/sound/blaster/line_input.h"

namespace host {

// A sound file as a line input: read whole (any format and rate libsndfile reads; mono heard on
// both sides, channels beyond two left out), played from the moment the card first listens,
// resampled by linear interpolation to the moments the ADC asks for, silent after its end.
class WavLineInput : public pc::LineInput {
 public:
  // Null with the reason when the file cannot be read.
  static std::shared_ptr<WavLineInput> Open(const std::filesystem::path& path, std::string& error);
  WavLineInput(std::vector<Levels> frames, int rateHz)
      : frames_(std::move(frames)), rateHz_(rateHz) {}

  Levels At(pc::TimeNs now) override;
  int rateHz() const { return rateHz_; }
  std::size_t frameCount() const { return frames_.size(); }

 private:
  std::vector<Levels> frames_;
  int rateHz_;
  std::optional<pc::TimeNs> origin_;
};

}  // namespace host
