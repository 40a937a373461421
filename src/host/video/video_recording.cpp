#include "host/video/video_recording.h"

#include <iostream>

#include "host/machine/frame_clock.h"

namespace host {

std::unique_ptr<VideoRecording> VideoRecording::Start(pc::Machine& machine,
                                                      const std::filesystem::path& path,
                                                      const VideoFormat& format, pc::TimeNs length,
                                                      std::string& error) {
  auto encoder = VideoEncoder::Open(path, format, kWidth, kHeight, error);
  if (!encoder) return nullptr;
  return std::unique_ptr<VideoRecording>(new VideoRecording(machine, std::move(encoder), length));
}

VideoRecording::VideoRecording(pc::Machine& machine, std::unique_ptr<VideoEncoder> encoder,
                               pc::TimeNs length)
    : machine_(machine),
      encoder_(std::move(encoder)),
      progress_(std::cerr, ProgressBar::StandardErrorIsTerminal(), "video", length),
      start_(machine.clock().Now()),
      nextFrame_(NextFrameStart(start_ - 1, RefreshHz())),
      // Taken where a script's screenshot is (where the program waits or calls a service),
      // without waking the program: the run is the same with or without a video.
      timer_(machine.scheduler().Add("video frame", pc::Scheduler::Kind::kObserver,
                                     [this](pc::TimeNs due) { OnFrame(due); })) {
  machine_.scheduler().Arm(timer_, nextFrame_);
}

VideoRecording::~VideoRecording() {
  machine_.scheduler().Remove(timer_);
}

int VideoRecording::RefreshHz() const {
  return machine_.vga().crtc().CurrentTiming().refreshHz;
}

void VideoRecording::WriteFrames(pc::TimeNs first, pc::TimeNs end) {
  const pc::Vga& vga = machine_.vga();
  const pc::RgbImage& picture = renderer_.Render(vga);
  const auto& canvas =
      scaler_.Scale(renderer_, picture, vga.DisplayKind(), pc::VgaRenderer::BorderColour(vga));
  pc::TimeNs frame = first;
  do {
    encoder_->WriteFrame(canvas, frame - start_);
    frame = NextFrameStart(frame, RefreshHz());
  } while (frame < end);
  nextFrame_ = frame;
  progress_.Show(frame - start_);
}

void VideoRecording::OnFrame(pc::TimeNs due) {
  // The screen has stood still since the frames that began while the program was busy or
  // waiting. A frame that begins now comes again, after what else happens now (a screenshot).
  WriteFrames(due, machine_.clock().Now());
  machine_.scheduler().Arm(timer_, nextFrame_);
}

bool VideoRecording::Finish(std::string& error) {
  if (!finished_) {
    finished_ = true;
    machine_.scheduler().Disarm(timer_);
    // The frames that started before the end and were not yet taken.
    const pc::TimeNs end = machine_.clock().Now();
    if (nextFrame_ < end) WriteFrames(nextFrame_, end);
    progress_.Finish(end - start_);
  }
  return encoder_->Finish(error);
}

}  // namespace host
