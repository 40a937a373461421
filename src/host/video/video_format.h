#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// What a video file is made of, chosen by its name's extension.
struct VideoFormat {
  std::string_view extension;   // with the dot, lower case
  std::string_view container;   // libavformat's muxer
  std::string_view videoCodec;  // libavcodec's encoder
  std::string_view audioCodec;
  bool lossless = false;  // the frames decode to exactly the pixels shown
};

// .mp4 (H.264 and AAC), .webm (VP9 and Opus), .mkv (lossless H.264 in RGB and FLAC), or
// nullptr for any other name.
const VideoFormat* FindVideoFormat(const std::filesystem::path& path);
// ".mp4, .mkv or .webm", for messages.
std::string VideoExtensions();

}  // namespace host
