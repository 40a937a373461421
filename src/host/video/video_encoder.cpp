/*
 * Turns pictures and sound samples into one media file through FFmpeg. Open makes the container
 * context, then the two encoders with their streams, then the file and its header, because the
 * header describes the streams already set up. WriteFrame and EncodeSoundFrames each fill a frame
 * and hand it to Encode, which writes the packets that come out. The first failure stays in
 * error_, makes later pictures and sound be skipped, and is reported by Finish, which drains the
 * encoders, writes the trailer and closes the file.
 */
#include "host/video/video_encoder.h"

#include "host/video/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace host {

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct EncoderTuning {
  std::string_view codec;
  const char* options;  // key=value:key=value, as FFmpeg's own dictionary parser takes them
};

// Sharp edges and flat areas: a constant quality high enough that the pixels stay crisp. The
// speeds are the fastest that keep that on one thread (docs/video.md has the figures); the
// lossless choice is for exact comparisons, where time counts more than size.
constexpr EncoderTuning kTunings[] = {
    {"libx264", "preset=veryfast:crf=16"},
    {"libx264rgb", "preset=ultrafast:qp=0"},
    {"libvpx-vp9", "deadline=realtime:cpu-used=8:crf=24:row-mt=0"},
};

// The caller owns the dictionary and must free it. A codec without an entry gives nullptr, which
// FFmpeg treats as an empty dictionary, so that encoder runs with its defaults.
AVDictionary* TuningFor(std::string_view codec) {
  AVDictionary* options = nullptr;
  for (const EncoderTuning& tuning : kTunings) {
    if (tuning.codec == codec) av_dict_parse_string(&options, tuning.options, "=", ":", 0);
  }
  return options;
}

}  // namespace

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const std::filesystem::path& path,
                                                 const VideoFormat& format, int width, int height,
                                                 std::string& error) {
  if (!FfmpegAvailable(error)) return nullptr;
  // The encoders' own reports (settings, statistics) are not for the user; failures are told.
  av_log_set_level(AV_LOG_ERROR);
  // The constructor is private, so std::make_unique cannot reach it. From here on each early
  // return destroys the half-built encoder, and the destructor frees what exists so far.
  std::unique_ptr<VideoEncoder> encoder(new VideoEncoder);
  encoder->path_ = path;
  const std::string name = path.string();
  int code = avformat_alloc_output_context2(&encoder->format_, nullptr,
                                            std::string(format.container).c_str(), name.c_str());
  if (code < 0 || encoder->format_ == nullptr) {
    error = "cannot make a " + std::string(format.container) + " file: " + AvError(code);
    return nullptr;
  }
  // No version strings or dates: the same run gives the same bytes.
  encoder->format_->flags |= AVFMT_FLAG_BITEXACT;
  // Video is opened first, so it becomes stream 0 and sound stream 1.
  if (!encoder->OpenVideo(format, width, height, error) || !encoder->OpenAudio(format, error)) {
    return nullptr;
  }
  encoder->packet_ = av_packet_alloc();
  if ((code = avio_open(&encoder->format_->pb, name.c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "cannot write " + name + ": " + AvError(code);
    return nullptr;
  }
  if ((code = avformat_write_header(encoder->format_, nullptr)) < 0) {
    error = "cannot write " + name + ": " + AvError(code);
    return nullptr;
  }
  encoder->headerWritten_ = true;
  return encoder;
}

bool VideoEncoder::OpenVideo(const VideoFormat& format, int width, int height, std::string& error) {
  const std::string codecName(format.videoCodec);
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
  if (codec == nullptr) {
    error = "this FFmpeg has no " + codecName + " encoder";
    return false;
  }
  video_ = avcodec_alloc_context3(codec);
  videoStream_ = avformat_new_stream(format_, nullptr);
  video_->width = width;
  video_->height = height;
  // In these ticks a 70 Hz frame lasts 6 and a 60 Hz frame 7. The frame rate below is only
  // nominal; the real timing is in each picture's time stamp.
  video_->time_base = AVRational{1, kTicksPerSecond};
  video_->framerate = AVRational{70, 1};
  video_->gop_size = 140;  // a key frame every two seconds or so, for seeking
  video_->thread_count = 1;
  video_->flags |= AV_CODEC_FLAG_BITEXACT;
  // Such containers keep the codec's headers once for the whole file instead of in the packets.
  // The flag has to be set before avcodec_open2, which then puts the headers in the codec's
  // extradata.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The lossless choice stays in RGB. The other one is 4:2:0, which stores colour at half the
  // width and half the height.
  if (format.lossless) {
    video_->pix_fmt = AV_PIX_FMT_BGR0;
    video_->colorspace = AVCOL_SPC_RGB;
    video_->color_range = AVCOL_RANGE_JPEG;
  } else {
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_range = AVCOL_RANGE_MPEG;
  }
  video_->color_primaries = AVCOL_PRI_BT709;
  video_->color_trc = AVCOL_TRC_IEC61966_2_1;
  AVDictionary* options = TuningFor(format.videoCodec);
  const int code = avcodec_open2(video_, codec, &options);
  // avcodec_open2 replaces the dictionary with the entries it did not use, so it is freed whether
  // or not the encoder opened.
  av_dict_free(&options);
  if (code < 0) {
    error = "cannot start the " + codecName + " encoder: " + AvError(code);
    return false;
  }
  // Copied only after the encoder is open, since opening it fills in the extradata the muxer
  // needs.
  avcodec_parameters_from_context(videoStream_->codecpar, video_);
  videoStream_->time_base = video_->time_base;

  picture_ = av_frame_alloc();
  picture_->format = video_->pix_fmt;
  picture_->width = width;
  picture_->height = height;
  if (av_frame_get_buffer(picture_, 0) < 0) {
    error = "no memory for a video frame";
    return false;
  }
  // AV_PIX_FMT_0RGB32 is 0x00RRGGBB in the host's own byte order.
  if (video_->pix_fmt != AV_PIX_FMT_0RGB32) {
    // Both sizes are the same, so only the pixel format changes. On a little-endian host the
    // lossless BGR0 is already this layout; scaler_ then stays nullptr and WriteFrame copies the
    // rows.
    scaler_ = sws_getContext(width, height, AV_PIX_FMT_0RGB32, width, height, video_->pix_fmt,
                             SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP,
                             nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) {
      error = "cannot convert pixels for the " + codecName + " encoder";
      return false;
    }
    // Full-range sRGB in, BT.709 studio range out, as the stream is tagged.
    sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  }
  return true;
}

bool VideoEncoder::OpenAudio(const VideoFormat& format, std::string& error) {
  const std::string codecName(format.audioCodec);
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
  if (codec == nullptr || codec->sample_fmts == nullptr) {
    error = "this FFmpeg has no " + codecName + " encoder";
    return false;
  }
  audio_ = avcodec_alloc_context3(codec);
  audioStream_ = avformat_new_stream(format_, nullptr);
  audio_->sample_rate = kSoundRateHz;
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&audio_->ch_layout, &stereo);
  // 16-bit where the encoder takes it (nothing to convert), else its first choice.
  audio_->sample_fmt = codec->sample_fmts[0];
  // The list ends with AV_SAMPLE_FMT_NONE. FFmpeg's own AAC encoder, for one, offers planar float
  // and not 16-bit, so its sound goes through a real conversion.
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_S16) audio_->sample_fmt = *f;
  }
  audio_->bit_rate = format.lossless ? 0 : 192'000;
  // One tick is one stereo frame, so a running count of frames serves directly as the time stamp.
  audio_->time_base = AVRational{1, kSoundRateHz};
  audio_->thread_count = 1;
  audio_->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(audio_, codec, nullptr);
  if (code < 0) {
    error = "cannot start the " + codecName + " encoder: " + AvError(code);
    return false;
  }
  avcodec_parameters_from_context(audioStream_->codecpar, audio_);
  audioStream_->time_base = audio_->time_base;
  // Rate and channel layout are equal on both sides, so nothing is resampled or held back:
  // EncodeSoundFrames relies on getting as many frames out as it puts in.
  code = swr_alloc_set_opts2(&converter_, &audio_->ch_layout, audio_->sample_fmt, kSoundRateHz,
                             &audio_->ch_layout, AV_SAMPLE_FMT_S16, kSoundRateHz, 0, nullptr);
  if (code < 0 || swr_init(converter_) < 0) {
    error = "cannot convert sound for the " + codecName + " encoder";
    return false;
  }
  sound_ = av_frame_alloc();
  return true;
}

// Also runs for an encoder that Open gave up on; the FFmpeg calls used here accept null pointers.
// The file is closed before the context that holds its handle goes, and the streams are freed with
// that context. Without a call to Finish no trailer is written.
VideoEncoder::~VideoEncoder() {
  if (format_ != nullptr && format_->pb != nullptr) avio_closep(&format_->pb);
  avformat_free_context(format_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  swr_free(&converter_);
}

void VideoEncoder::Fail(const std::string& what, int code) {
  // Later failures often follow from the first, so only the first is kept.
  if (error_.empty()) error_ = what + ": " + AvError(code);
}

void VideoEncoder::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) return Fail("the encoder refused a frame", code);
  // An encoder may hold frames back and then release several packets at once. The loop ends with
  // EAGAIN when it wants more input, or with EOF once it is drained; neither is a failure.
  while ((code = avcodec_receive_packet(codec, packet_)) >= 0) {
    // Writing the header may have changed the stream's time base. With Matroska's milliseconds,
    // for example, tick 6 of 420 becomes 14.
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // This call takes over the packet's data and leaves packet_ blank for the next round. It also
    // queues packets so that video and sound reach the file in time order.
    code = av_interleaved_write_frame(format_, packet_);
    if (code < 0) return Fail("cannot write the video file", code);
  }
  if (code != AVERROR(EAGAIN) && code != AVERROR_EOF) Fail("the encoder failed", code);
}

void VideoEncoder::WriteFrame(std::span<const std::uint32_t> pixels, pc::TimeNs time) {
  const int width = video_->width;
  const int height = video_->height;
  if (!error_.empty() || pixels.size() != static_cast<std::size_t>(width) * height) return;
  // av_rescale rounds to the nearest tick: 14,285,714 ns is just under 6 ticks and gives 6, where
  // cutting off would give 5.
  const std::int64_t pts = av_rescale(time, kTicksPerSecond, pc::kNsPerSecond);
  // Time stamps must rise strictly, so of two pictures in the same tick the first stays. lastPts_
  // starts at -1 to let time 0 through.
  if (pts <= lastPts_) return;
  lastPts_ = pts;
  // The encoder may still hold a reference to the last picture's buffer. This call then gives
  // picture_ a buffer of its own, so that drawing does not change a frame waiting to be encoded.
  const int code = av_frame_make_writable(picture_);
  if (code < 0) return Fail("no memory for a video frame", code);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
  if (scaler_ != nullptr) {
    const std::uint8_t* planes[] = {bytes};
    const int strides[] = {width * 4};
    sws_scale(scaler_, planes, strides, 0, height, picture_->data, picture_->linesize);
  } else {
    // Row by row, because FFmpeg may pad its rows beyond width * 4 bytes.
    for (int y = 0; y < height; ++y) {
      std::copy_n(bytes + static_cast<std::ptrdiff_t>(y) * width * 4, width * 4,
                  picture_->data[0] + static_cast<std::ptrdiff_t>(y) * picture_->linesize[0]);
    }
  }
  picture_->pts = pts;
  Encode(video_, videoStream_, picture_);
}

void VideoEncoder::WriteSound(std::span<const std::int16_t> frames) {
  pendingSound_.insert(pendingSound_.end(), frames.begin(), frames.end());
  EncodeSoundFrames(false);
}

void VideoEncoder::EncodeSoundFrames(bool last) {
  // Encoders with frames of their own size take exactly that many samples (fewer at the end).
  const int frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
  std::size_t used = 0;
  while (error_.empty()) {
    const auto available = static_cast<int>((pendingSound_.size() - used) / 2);
    // With a frame size of 1024, 2500 waiting stereo frames give two full encoder frames and leave
    // 452 for the next call; when `last` is set, those 452 go out as a short frame.
    if (available == 0 || (available < frameSize && !last)) break;
    const int count = std::min(available, frameSize);
    // Drops this side's reference to the previous buffer and resets the fields, which is why
    // format, rate and layout are set again each time.
    av_frame_unref(sound_);
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = kSoundRateHz;
    av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
    sound_->nb_samples = count;
    int code = av_frame_get_buffer(sound_, 0);
    if (code < 0) return Fail("no memory for a sound frame", code);
    const auto* in = reinterpret_cast<const std::uint8_t*>(pendingSound_.data() + used);
    code = swr_convert(converter_, sound_->data, count, &in, count);
    if (code < 0) return Fail("cannot convert the sound", code);
    sound_->pts = soundFramesSent_;
    soundFramesSent_ += count;
    used += static_cast<std::size_t>(count) * 2;
    Encode(audio_, audioStream_, sound_);
  }
  pendingSound_.erase(pendingSound_.begin(),
                      pendingSound_.begin() + static_cast<std::ptrdiff_t>(used));
}

bool VideoEncoder::Finish(std::string& error) {
  if (!finished_) {
    finished_ = true;
    // The remaining sound must go in before the nullptr frames below, since an encoder being
    // drained accepts no more input.
    EncodeSoundFrames(true);
    Encode(video_, videoStream_, nullptr);
    Encode(audio_, audioStream_, nullptr);
    if (headerWritten_) {
      const int code = av_write_trailer(format_);
      if (code < 0) Fail("cannot finish the video file", code);
    }
    // Closing flushes buffered bytes, so a write error can first appear here. It comes before the
    // removal so that the failure still counts.
    const int code = avio_closep(&format_->pb);
    if (code < 0) Fail("cannot close the video file", code);
    if (!error_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
      error_ =
          "writing " + path_.string() + " failed (" + error_ + "); the unfinished file was removed";
    }
  }
  if (!error_.empty()) error = error_;
  return error_.empty();
}

}  // namespace host
