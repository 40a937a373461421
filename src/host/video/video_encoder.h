#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/video/video_format.h"
#include "pc/board/virtual_time.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace host {

// One video file written through FFmpeg's libraries: a video stream of 0x00RRGGBB pictures of
// a fixed size, time-stamped in machine time, and a stereo 16-bit 48 kHz sound stream that
// runs from the same start. Encoders run on one thread with exact arithmetic, so the same
// pictures and sound give the same file.
class VideoEncoder {
 public:
  static constexpr int kSoundRateHz = 48'000;
  // Frames start on whole multiples of 1/60 s or 1/70 s: both are whole ticks of 1/420 s.
  static constexpr int kTicksPerSecond = 420;

  // Nullptr and why when the file or an encoder cannot be opened.
  static std::unique_ptr<VideoEncoder> Open(const std::filesystem::path& path,
                                            const VideoFormat& format, int width, int height,
                                            std::string& error);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // A picture shown from `time` after the start on (until the next one); times increase.
  void WriteFrame(std::span<const std::uint32_t> pixels, pc::TimeNs time);
  // Interleaved left/right frames following those written before.
  void WriteSound(std::span<const std::int16_t> frames);
  // Encodes what is left and closes the file; false (and why) when anything failed on the way.
  // A file that could not be completed is removed: a video cut off has no index and would not
  // play, or would play as if it were whole.
  bool Finish(std::string& error);

 private:
  VideoEncoder() = default;
  bool OpenVideo(const VideoFormat& format, int width, int height, std::string& error);
  bool OpenAudio(const VideoFormat& format, std::string& error);
  void EncodeSoundFrames(bool last);
  // Sends a frame (nullptr drains) and writes the packets that come out.
  void Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  void Fail(const std::string& what, int code);

  std::filesystem::path path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;  // nullptr when the encoder takes the pixels as they are
  SwrContext* converter_ = nullptr;
  bool headerWritten_ = false;
  bool finished_ = false;
  std::int64_t lastPts_ = -1;
  std::vector<std::int16_t> pendingSound_;  // frames not yet a whole encoder frame
  std::int64_t soundFramesSent_ = 0;
  std::string error_;
};

}  // namespace host
