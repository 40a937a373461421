#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "host/video/picture_scaler.h"
#include "host/video/progress_bar.h"
#include "host/video/video_encoder.h"
#include "pc/machine.h"

namespace host {

// Records what the machine's screen shows into a video file while the machine runs in offline
// time: a frame at every start of the card's frame (60 Hz in 640 × 480, 70 Hz in the other
// modes), on a 1280 × 960 canvas. The frame is taken where a script's screenshot would be
// taken at that moment (the first point at or after it where the program waits or calls a
// service), so a frame and a screenshot of the same moment agree. Frames the program was too
// busy to let be taken repeat the picture that was taken next. The sound comes from outside
// (MixRecording's listener) and starts when the recording starts.
class VideoRecording {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 960;

  // `length` (0 when unknown) is for the progress bar.
  static std::unique_ptr<VideoRecording> Start(pc::Machine& machine,
                                               const std::filesystem::path& path,
                                               const VideoFormat& format, pc::TimeNs length,
                                               std::string& error);
  ~VideoRecording();
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  // The speakers' 16-bit stereo 48 kHz frames, in order from the start.
  void AddSound(std::span<const std::int16_t> frames) { encoder_->WriteSound(frames); }
  // The frames up to the machine's present time; the file closed. False (and why) on failure.
  bool Finish(std::string& error);

 private:
  VideoRecording(pc::Machine& machine, std::unique_ptr<VideoEncoder> encoder, pc::TimeNs length);
  void OnFrame(pc::TimeNs due);
  // The screen as it is now, for the frame starting at `first` and those after it before `end`.
  void WriteFrames(pc::TimeNs first, pc::TimeNs end);
  int RefreshHz() const;

  pc::Machine& machine_;
  std::unique_ptr<VideoEncoder> encoder_;
  pc::VgaRenderer renderer_;
  PictureScaler scaler_{kWidth, kHeight};
  ProgressBar progress_;
  pc::TimeNs start_;
  pc::TimeNs nextFrame_;
  pc::Scheduler::TimerId timer_;
  bool finished_ = false;
};

}  // namespace host
