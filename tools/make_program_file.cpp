// Appends the help data and the picture record to the program file, followed by the eight-byte
// trailer with the offset of each (32-bit little-endian), as the program reads them back.
//
//   append_program_data PROGRAM HELP PICTURE            the linked program, in place
//   append_program_data --fixture FILE HELP PICTURE      a small stand-in program file for tests
//
// A program that already ends with exactly this data is left alone, so a repeated run changes
// nothing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Read(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void Put32(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// What follows a program image of `imageSize` bytes.
Bytes Tail(std::uint64_t imageSize, const Bytes& help, const Bytes& picture) {
  Bytes tail(help);
  tail.insert(tail.end(), picture.begin(), picture.end());
  Put32(tail, imageSize);
  Put32(tail, imageSize + help.size());
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fixture = argc == 5 && std::string(argv[1]) == "--fixture";
  if (argc != 4 && !fixture) {
    std::fprintf(stderr, "usage: append_program_data [--fixture] PROGRAM HELP PICTURE\n");
    return 2;
  }
  const int first = fixture ? 2 : 1;
  const std::string program = argv[first];
  Bytes help, picture, image;
  if (!Read(argv[first + 1], help) || !Read(argv[first + 2], picture)) {
    std::fprintf(stderr, "append_program_data: cannot read the help data or the picture\n");
    return 1;
  }
  if (fixture) {
    const std::string stub = "MZ stand-in for the program's image\r\n";
    image.assign(stub.begin(), stub.end());
  } else if (!Read(program, image)) {
    std::fprintf(stderr, "append_program_data: cannot read %s\n", program.c_str());
    return 1;
  }
  const std::size_t tailSize = help.size() + picture.size() + 8;
  if (image.size() >= tailSize) {
    const std::uint64_t imageSize = image.size() - tailSize;
    const Bytes tail = Tail(imageSize, help, picture);
    if (std::equal(tail.begin(), tail.end(), image.begin() + static_cast<long>(imageSize))) {
      return 0;
    }
  }
  const Bytes tail = Tail(image.size(), help, picture);
  if (image.size() + tail.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "append_program_data: %s is too large for 32-bit offsets\n",
                 program.c_str());
    return 1;
  }
  std::ofstream out(program, std::ios::binary | (fixture ? std::ios::trunc : std::ios::app));
  if (fixture) out.write(reinterpret_cast<const char*>(image.data()), image.size());
  out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  if (!out) {
    std::fprintf(stderr, "append_program_data: cannot write %s\n", program.c_str());
    return 1;
  }
  return 0;
}
