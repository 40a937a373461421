#include "host/video/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace host {

namespace {

// The .mkv choice keeps every pixel and every sample, so that a run's frames can be compared
// with its screenshots exactly; the others are what players and browsers take.
constexpr std::array<VideoFormat, 3> kFormats{{
    {".mp4", "mp4", "libx264", "aac", false},
    {".mkv", "matroska", "libx264rgb", "flac", true},
    {".webm", "webm", "libvpx-vp9", "libopus", false},
}};

}  // namespace

const VideoFormat* FindVideoFormat(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const VideoFormat& format : kFormats) {
    if (format.extension == extension) return &format;
  }
  return nullptr;
}

std::string VideoExtensions() {
  std::string names;
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (i > 0) names += i + 1 == kFormats.size() ? " or " : ", ";
    names += kFormats[i].extension;
  }
  return names;
}

}  // namespace host
