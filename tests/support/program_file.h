#pragma once

// The stand-in program file the build makes for the tests: a few bytes of image, then the help
// pages, the picture and the trailer, made by the same tool that appends them to the program.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr char kProgramFileName[] = "ONDASCOP.EXE";

inline std::vector<std::uint8_t> ProgramFixtureBytes() {
  std::ifstream in(ONDASCOPE_PROGRAM_FIXTURE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The trailer's two offsets.
inline std::uint32_t TrailerOffset(const std::vector<std::uint8_t>& file, int which) {
  const std::size_t at = file.size() - 8 + 4 * static_cast<std::size_t>(which);
  return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                    file[at + 3] << 24);
}

}  // namespace testing_support

namespace testing_support {

// A page as the data tool stores it: each line scrambled and ended by 0Dh, then 0Ch.
inline std::vector<std::uint8_t> ScrambledPage(const std::vector<std::string>& lines,
                                               std::uint8_t key, bool pageEnd = true) {
  std::vector<std::uint8_t> page;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      page.push_back(static_cast<std::uint8_t>(line[i] ^ static_cast<std::uint8_t>(key + i)));
    }
    page.push_back(0x0D);
  }
  if (pageEnd) page.push_back(0x0C);
  return page;
}

// Help data of these pages: length-prefixed records, then the end marker.
inline std::vector<std::uint8_t> HelpData(const std::vector<std::vector<std::uint8_t>>& pages,
                                          bool endMarker = true) {
  std::vector<std::uint8_t> data;
  for (const auto& page : pages) {
    data.push_back(static_cast<std::uint8_t>(page.size() & 0xFF));
    data.push_back(static_cast<std::uint8_t>(page.size() >> 8));
    data.insert(data.end(), page.begin(), page.end());
  }
  if (endMarker) data.insert(data.end(), {0x3A, 0xFB});
  return data;
}

// A program file: a few bytes of image, the help data, the picture record, the trailer.
inline std::vector<std::uint8_t> ProgramFile(const std::vector<std::uint8_t>& help,
                                             const std::vector<std::uint8_t>& picture = {}) {
  std::vector<std::uint8_t> file{'M', 'Z', 0, 0};
  const auto helpAt = static_cast<std::uint32_t>(file.size());
  file.insert(file.end(), help.begin(), help.end());
  const auto pictureAt = static_cast<std::uint32_t>(file.size());
  file.insert(file.end(), picture.begin(), picture.end());
  for (const std::uint32_t offset : {helpAt, pictureAt}) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(offset >> 8 * i));
  }
  return file;
}

}  // namespace testing_support
