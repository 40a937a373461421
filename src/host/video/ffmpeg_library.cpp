// FFmpeg's libraries are loaded when a video is first written, not at process start: they bring
// a hundred libraries more (codecs and their own dependencies), which would make every run's
// start four times as slow. Each FFmpeg function the host calls is defined here and forwards to
// the library's (a new call fails to link until it has its line here).
#include "host/video/ffmpeg_library.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace host {
namespace {

#define ONDASCOPE_SONAME(name, major) "lib" name ".so." #major
// The extra step lets the version macro expand before # turns it into text. With a major of 60,
// "avcodec" becomes "libavcodec.so.60"; calling ONDASCOPE_SONAME directly would end the name in
// the macro's own spelling.
#define ONDASCOPE_SONAME_OF(name, major) ONDASCOPE_SONAME(name, major)

// The outcome of the one attempt to load everything. Which indexes both kNames and handles, so a
// new library needs its enumerator before kCount and its name at the same position in kNames.
struct Library {
  enum Which { kAvutil, kAvcodec, kAvformat, kSwscale, kSwresample, kCount };
  // The major versions come from the headers this was compiled with, so the library that is opened
  // agrees with them on structure layouts and signatures.
  static constexpr std::array<const char*, kCount> kNames = {
      ONDASCOPE_SONAME_OF("avutil", LIBAVUTIL_VERSION_MAJOR),
      ONDASCOPE_SONAME_OF("avcodec", LIBAVCODEC_VERSION_MAJOR),
      ONDASCOPE_SONAME_OF("avformat", LIBAVFORMAT_VERSION_MAJOR),
      ONDASCOPE_SONAME_OF("swscale", LIBSWSCALE_VERSION_MAJOR),
      ONDASCOPE_SONAME_OF("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};
  // Null for a library that did not load.
  std::array<void*, kCount> handles{};
  // The first failure only; empty means that all the libraries loaded.
  std::string error;
};

// The static is initialised once, even when several threads arrive together, and its result is
// final: a failed load is not tried again in this process. The handles are never closed, so
// function pointers taken from them stay valid.
const Library& Loaded() {
  static const Library library = [] {
    Library loaded;
    for (std::size_t i = 0; i < Library::kCount; ++i) {
      // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported, and not in
      // the middle of writing a video. RTLD_LOCAL keeps the library's names out of the global
      // scope.
      loaded.handles[i] = dlopen(Library::kNames[i], RTLD_NOW | RTLD_LOCAL);
      if (loaded.handles[i] == nullptr && loaded.error.empty()) {
        // dlerror describes the latest failure, so it is read before the next dlopen. It may
        // answer null, from which a std::string must not be built.
        const char* why = dlerror();
        loaded.error = std::string(Library::kNames[i]) + " cannot be loaded: " + (why ? why : "?");
      }
    }
    return loaded;
  }();
  return library;
}

// Every call follows a successful FfmpegAvailable, so a missing function is a broken
// installation.
template <typename Function>
Function* Find(Library::Which which, const char* name) {
  // Loads the libraries if nothing has done so yet, so even a call without FfmpegAvailable before
  // it gets a function or the message below.
  void* handle = Loaded().handles[which];
  // glibc takes a null handle as RTLD_DEFAULT and would search the global scope, so a library that
  // is not loaded must not reach dlsym.
  void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
  if (symbol == nullptr) {
    std::fprintf(stderr, "ondascope: %s is missing (%s)\n", name,
                 handle != nullptr ? "not in the library" : Loaded().error.c_str());
    // The forwarders return numbers, pointers or nothing, so there is no common value that could
    // tell their callers of the failure.
    std::abort();
  }
  // POSIX lets the object pointer from dlsym be converted to a function pointer. The type is the
  // caller's claim; dlsym checks the name alone.
  return reinterpret_cast<Function*>(symbol);
}

}  // namespace

// Overwrites `error` on success too, leaving it empty.
bool FfmpegAvailable(std::string& error) {
  error = Loaded().error;
  return error.empty();
}

}  // namespace host

using host::Find;
using Library = host::Library;

extern "C" {

// The pattern of all the forwarders below: C linkage gives the definition the very name callers
// link against, and decltype takes the type from FFmpeg's header without calling anything. The
// static looks the function up on the first call and keeps it for later ones. The Which value must
// name the library that really exports the function, or that first call aborts.
int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src) {
  static auto* const real =
      Find<decltype(av_channel_layout_copy)>(Library::kAvutil, "av_channel_layout_copy");
  return real(dst, src);
}
// Takes the address of the caller's pointer, as the other freeing calls with a double pointer do,
// so that the library can set it to null.
void av_dict_free(AVDictionary** m) {
  static auto* const real = Find<decltype(av_dict_free)>(Library::kAvutil, "av_dict_free");
  real(m);
}
int av_dict_parse_string(AVDictionary** pm, const char* str, const char* key_val_sep,
                         const char* pairs_sep, int flags) {
  static auto* const real =
      Find<decltype(av_dict_parse_string)>(Library::kAvutil, "av_dict_parse_string");
  return real(pm, str, key_val_sep, pairs_sep, flags);
}
AVFrame* av_frame_alloc(void) {
  static auto* const real = Find<decltype(av_frame_alloc)>(Library::kAvutil, "av_frame_alloc");
  return real();
}
void av_frame_free(AVFrame** frame) {
  static auto* const real = Find<decltype(av_frame_free)>(Library::kAvutil, "av_frame_free");
  real(frame);
}
int av_frame_get_buffer(AVFrame* frame, int align) {
  static auto* const real =
      Find<decltype(av_frame_get_buffer)>(Library::kAvutil, "av_frame_get_buffer");
  return real(frame, align);
}
// An encoder may still hold the frame's buffers; the library then gives the frame a copy, so data
// pointers read before this call may be out of date after it.
int av_frame_make_writable(AVFrame* frame) {
  static auto* const real =
      Find<decltype(av_frame_make_writable)>(Library::kAvutil, "av_frame_make_writable");
  return real(frame);
}
void av_frame_unref(AVFrame* frame) {
  static auto* const real = Find<decltype(av_frame_unref)>(Library::kAvutil, "av_frame_unref");
  real(frame);
}
// The library takes over the packet's reference, so the caller finds the packet blank afterwards.
int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt) {
  static auto* const real =
      Find<decltype(av_interleaved_write_frame)>(Library::kAvformat, "av_interleaved_write_frame");
  return real(s, pkt);
}
// The level lives in libavutil, which the other libraries use as well, so it governs their
// messages too.
void av_log_set_level(int level) {
  static auto* const real = Find<decltype(av_log_set_level)>(Library::kAvutil, "av_log_set_level");
  real(level);
}
// Packets belong to libavcodec, although frames come from libavutil.
AVPacket* av_packet_alloc(void) {
  static auto* const real = Find<decltype(av_packet_alloc)>(Library::kAvcodec, "av_packet_alloc");
  return real();
}
void av_packet_free(AVPacket** pkt) {
  static auto* const real = Find<decltype(av_packet_free)>(Library::kAvcodec, "av_packet_free");
  real(pkt);
}
// Converts the packet's times between units: 3 in units of 1/25 s becomes 1536 in units of 1/12800
// s.
void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst) {
  static auto* const real =
      Find<decltype(av_packet_rescale_ts)>(Library::kAvcodec, "av_packet_rescale_ts");
  real(pkt, tb_src, tb_dst);
}
// Computes a * b / c without overflow in the product, rounded to nearest: 7, 1, 2 gives 4.
int64_t av_rescale(int64_t a, int64_t b, int64_t c) {
  static auto* const real = Find<decltype(av_rescale)>(Library::kAvutil, "av_rescale");
  return real(a, b, c);
}
int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
  static auto* const real = Find<decltype(av_strerror)>(Library::kAvutil, "av_strerror");
  return real(errnum, errbuf, errbuf_size);
}
int av_write_trailer(AVFormatContext* s) {
  static auto* const real =
      Find<decltype(av_write_trailer)>(Library::kAvformat, "av_write_trailer");
  return real(s);
}
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
  static auto* const real =
      Find<decltype(avcodec_alloc_context3)>(Library::kAvcodec, "avcodec_alloc_context3");
  return real(codec);
}
// Null means that this FFmpeg build has no such encoder, an ordinary answer for the caller to
// handle, unlike a missing function, which aborts in Find.
const AVCodec* avcodec_find_encoder_by_name(const char* name) {
  static auto* const real = Find<decltype(avcodec_find_encoder_by_name)>(
      Library::kAvcodec, "avcodec_find_encoder_by_name");
  return real(name);
}
void avcodec_free_context(AVCodecContext** avctx) {
  static auto* const real =
      Find<decltype(avcodec_free_context)>(Library::kAvcodec, "avcodec_free_context");
  real(avctx);
}
// The library replaces the dictionary in `options` with the entries it did not use, so the caller
// still has to free it.
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
  static auto* const real = Find<decltype(avcodec_open2)>(Library::kAvcodec, "avcodec_open2");
  return real(avctx, codec, options);
}
int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec) {
  static auto* const real = Find<decltype(avcodec_parameters_from_context)>(
      Library::kAvcodec, "avcodec_parameters_from_context");
  return real(par, codec);
}
// AVERROR(EAGAIN) and AVERROR_EOF pass through unchanged; they mean that more input is needed or
// that the encoder is drained, not that it failed.
int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt) {
  static auto* const real =
      Find<decltype(avcodec_receive_packet)>(Library::kAvcodec, "avcodec_receive_packet");
  return real(avctx, avpkt);
}
// A null frame is meaningful and is passed on: it tells the encoder to hand out what it still
// holds.
int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame) {
  static auto* const real =
      Find<decltype(avcodec_send_frame)>(Library::kAvcodec, "avcodec_send_frame");
  return real(avctx, frame);
}
int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat,
                                   const char* format_name, const char* filename) {
  static auto* const real = Find<decltype(avformat_alloc_output_context2)>(
      Library::kAvformat, "avformat_alloc_output_context2");
  return real(ctx, oformat, format_name, filename);
}
// Frees the streams with the context but does not close a file opened by avio_open; that takes
// avio_closep.
void avformat_free_context(AVFormatContext* s) {
  static auto* const real =
      Find<decltype(avformat_free_context)>(Library::kAvformat, "avformat_free_context");
  real(s);
}
AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c) {
  static auto* const real =
      Find<decltype(avformat_new_stream)>(Library::kAvformat, "avformat_new_stream");
  return real(s, c);
}
int avformat_write_header(AVFormatContext* s, AVDictionary** options) {
  static auto* const real =
      Find<decltype(avformat_write_header)>(Library::kAvformat, "avformat_write_header");
  return real(s, options);
}
int avio_closep(AVIOContext** s) {
  static auto* const real = Find<decltype(avio_closep)>(Library::kAvformat, "avio_closep");
  return real(s);
}
int avio_open(AVIOContext** s, const char* url, int flags) {
  static auto* const real = Find<decltype(avio_open)>(Library::kAvformat, "avio_open");
  return real(s, url, flags);
}
int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout,
                        enum AVSampleFormat out_sample_fmt, int out_sample_rate,
                        AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                        int in_sample_rate, int log_offset, void* log_ctx) {
  static auto* const real =
      Find<decltype(swr_alloc_set_opts2)>(Library::kSwresample, "swr_alloc_set_opts2");
  return real(ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt,
              in_sample_rate, log_offset, log_ctx);
}
// A null `in` asks for the samples still held back by the resampler.
int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in,
                int in_count) {
  static auto* const real = Find<decltype(swr_convert)>(Library::kSwresample, "swr_convert");
  return real(s, out, out_count, in, in_count);
}
void swr_free(struct SwrContext** s) {
  static auto* const real = Find<decltype(swr_free)>(Library::kSwresample, "swr_free");
  real(s);
}
int swr_init(struct SwrContext* s) {
  static auto* const real = Find<decltype(swr_init)>(Library::kSwresample, "swr_init");
  return real(s);
}
void sws_freeContext(struct SwsContext* swsContext) {
  static auto* const real = Find<decltype(sws_freeContext)>(Library::kSwscale, "sws_freeContext");
  real(swsContext);
}
// The answer points into the library's own table: the caller does not free it, and it stays valid
// because the library is never unloaded.
const int* sws_getCoefficients(int colorspace) {
  static auto* const real =
      Find<decltype(sws_getCoefficients)>(Library::kSwscale, "sws_getCoefficients");
  return real(colorspace);
}
struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW,
                                  int dstH, enum AVPixelFormat dstFormat, int flags,
                                  SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param) {
  static auto* const real = Find<decltype(sws_getContext)>(Library::kSwscale, "sws_getContext");
  return real(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}
int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[],
              int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
  static auto* const real = Find<decltype(sws_scale)>(Library::kSwscale, "sws_scale");
  return real(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}
// The array sizes in the parameters are only notation; both tables arrive as pointers, such as
// those from sws_getCoefficients.
int sws_setColorspaceDetails(struct SwsContext* c, const int inv_table[4], int srcRange,
                             const int table[4], int dstRange, int brightness, int contrast,
                             int saturation) {
  static auto* const real =
      Find<decltype(sws_setColorspaceDetails)>(Library::kSwscale, "sws_setColorspaceDetails");
  return real(c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation);
}

}  // extern "C"
