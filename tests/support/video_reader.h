/*
 * Reads media files back through the FFmpeg libraries so that tests can check them. ReadVideoFacts
 * takes its figures from the container and the stream parameters without decoding anything.
 * DecodeFrameAt and DecodeSound16 both go through DecodeAll, which opens the file, decodes one
 * stream and hands each frame to a callback that can end the run. Input and Decoder own the
 * library contexts, and a null pointer in them means that opening failed.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_reader.h"

namespace testing_support {

// What libavformat and libavcodec read back from a video file.
struct VideoStreamFacts {
  std::string codec;   // the decoder's name: h264, vp9, aac, opus, flac
  double seconds = 0;  // the stream's own duration, or the end of its last packet
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int channels = 0;
};

struct VideoFacts {
  bool opened = false;
  std::vector<VideoStreamFacts> video;
  std::vector<VideoStreamFacts> audio;
  double seconds = 0;  // the container's duration
};

namespace video_reader_detail {
struct Input {
  AVFormatContext* format = nullptr;
  explicit Input(const std::filesystem::path& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) format = nullptr;
    // Opening reads only the header; this call reads some packets to fill in parameters the header
    // lacks. When it fails, avformat_close_input also sets the pointer to null, which callers test
    // and the destructor accepts.
    if (format != nullptr && avformat_find_stream_info(format, nullptr) < 0) {
      avformat_close_input(&format);
    }
  }
  ~Input() { avformat_close_input(&format); }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
};

struct Decoder {
  AVCodecContext* codec = nullptr;
  explicit Decoder(const AVStream* stream) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) return;
    codec = avcodec_alloc_context3(decoder);
    // Has to be set before avcodec_open2, which starts the codec with these settings.
    codec->thread_count = 1;
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
      avcodec_free_context(&codec);
    }
  }
  ~Decoder() { avcodec_free_context(&codec); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

// Every frame of one kind of stream, in order, to `take` (false stops).
template <typename Take>
void DecodeAll(const std::filesystem::path& path, AVMediaType type, Take take) {
  Input input(path);
  if (input.format == nullptr) return;
  // Picks a single stream of the wanted type; a negative result means the file has none, and
  // `take` is then not called.
  const int index = av_find_best_stream(input.format, type, -1, -1, nullptr, 0);
  if (index < 0) return;
  const AVStream* stream = input.format->streams[index];
  // Declared after `input`, so the decoder is freed before the container that owns `stream`.
  Decoder decoder(stream);
  if (decoder.codec == nullptr) return;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool going = true;
  auto drain = [&] {
    // One packet may give no frame or several, so frames are taken until the decoder reports a
    // negative code: it wants more input or is finished.
    while (going && avcodec_receive_frame(decoder.codec, frame) >= 0) {
      going = take(*frame, stream->time_base);
    }
  };
  while (going && av_read_frame(input.format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(decoder.codec, packet);
      drain();
    }
    // av_read_frame hands over a reference with each packet, including those of other streams, so
    // it is released on every pass.
    av_packet_unref(packet);
  }
  if (going) {
    // A null packet tells the decoder that the input has ended. It then gives out the frames it
    // still holds back for reordering or delay; without this the end of the stream would be
    // missing.
    avcodec_send_packet(decoder.codec, nullptr);
    drain();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
}
}  // namespace video_reader_detail

inline VideoFacts ReadVideoFacts(const std::filesystem::path& path) {
  VideoFacts facts;
  video_reader_detail::Input input(path);
  if (input.format == nullptr) return facts;
  facts.opened = true;
  facts.seconds =
      input.format->duration > 0 ? static_cast<double>(input.format->duration) / AV_TIME_BASE : 0;
  for (unsigned i = 0; i < input.format->nb_streams; ++i) {
    const AVStream* stream = input.format->streams[i];
    const AVCodecParameters* p = stream->codecpar;
    VideoStreamFacts s;
    s.codec = avcodec_get_name(p->codec_id);
    // Durations count in the stream's time base: 180000 ticks of 1/90000 s make 2 seconds.
    if (stream->duration > 0)
      s.seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    s.width = p->width;
    s.height = p->height;
    s.sampleRate = p->sample_rate;
    s.channels = p->ch_layout.nb_channels;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) facts.video.push_back(s);
    if (p->codec_type == AVMEDIA_TYPE_AUDIO) facts.audio.push_back(s);
  }
  return facts;
}

// The picture shown at `seconds` (the last frame that starts at or before it), as 8-bit RGB.
inline Picture DecodeFrameAt(const std::filesystem::path& path, double seconds) {
  Picture picture;
  video_reader_detail::DecodeAll(
      path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& frame, AVRational timeBase) {
        // Each accepted frame overwrites the one before. With frames at 0, 0.04 and 0.08 s and
        // 0.05 asked for, the third lies past 0.0505 and stops the run, leaving the picture from
        // 0.04.
        const std::int64_t pts = frame.best_effort_timestamp;
        // Half a millisecond of slack: some containers count in whole milliseconds.
        if (static_cast<double>(pts) * av_q2d(timeBase) > seconds + 0.0005) return false;
        SwsContext* convert =
            sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                           frame.width, frame.height, AV_PIX_FMT_RGB24,
                           SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        picture.width = frame.width;
        picture.height = frame.height;
        picture.rgb.assign(static_cast<std::size_t>(frame.width) * frame.height * 3, 0);
        std::uint8_t* planes[] = {picture.rgb.data()};
        // Rows are packed without padding, as Picture::At expects.
        const int strides[] = {frame.width * 3};
        sws_scale(convert, frame.data, frame.linesize, 0, frame.height, planes, strides);
        sws_freeContext(convert);
        return true;
      });
  return picture;
}

// Every sound sample of the file as signed 16-bit, interleaved (the lossless streams are
// 16-bit already).
inline std::vector<std::int16_t> DecodeSound16(const std::filesystem::path& path) {
  std::vector<std::int16_t> samples;
  video_reader_detail::DecodeAll(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame& frame, AVRational) {
    // Only interleaved 16-bit frames are accepted, where data[0] holds all channels; another
    // format ends the decoding.
    if (frame.format != AV_SAMPLE_FMT_S16) return false;
    const auto* data = reinterpret_cast<const std::int16_t*>(frame.data[0]);
    // nb_samples counts per channel, so 1024 stereo samples append 2048 values.
    samples.insert(
        samples.end(), data,
        data + static_cast<std::ptrdiff_t>(frame.nb_samples) * frame.ch_layout.nb_channels);
    return true;
  });
  return samples;
}

}  // namespace testing_support
