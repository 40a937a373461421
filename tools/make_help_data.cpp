// Packs the help pages: each text file is one page of lines; every line's characters are
// scrambled with the help key, lines end with 0Dh and the page with 0Ch; records of a 16-bit
// length and the page follow one another and the end marker closes them.
//
//   make_help_data [--key N] OUTPUT PAGE.txt...
//
// --key scrambles with another key than the program's (for the tool's own tests).
// A page the viewer could not show whole, or that the scrambling would break, fails the build.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screens/help_format.h"

namespace {

// The text area holds 14 lines of the panel font.
constexpr std::size_t kMaxLines = 14;
// Measured widths are the tests' business; this only catches a runaway line early.
constexpr std::size_t kMaxLineCharacters = 80;

bool Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "make_help_data: %s: %s\n", where.c_str(), what.c_str());
  return false;
}

bool PackPage(const std::string& path, std::uint8_t key, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot read");
  std::stringstream whole;
  whole << in.rdbuf();
  std::vector<std::string> lines;
  std::string line;
  std::istringstream text(whole.str());
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return Fail(path, "an empty page");
  if (lines.size() > kMaxLines) {
    return Fail(path, std::to_string(lines.size()) + " lines, the viewer shows " +
                          std::to_string(kMaxLines));
  }
  std::vector<std::uint8_t> page;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string where = path + ":" + std::to_string(n + 1);
    if (lines[n].size() > kMaxLineCharacters) return Fail(where, "line too long");
    for (std::size_t i = 0; i < lines[n].size(); ++i) {
      const auto c = static_cast<std::uint8_t>(lines[n][i]);
      if (c < 0x20 || c > 0x7E) return Fail(where, "not a printable character");
      const auto stored = static_cast<std::uint8_t>(c ^ static_cast<std::uint8_t>(key + i));
      // The viewer would take such a byte for a line's or the page's end.
      if (stored == kHelpLineEnd || stored == kHelpPageEnd) {
        return Fail(where, "character " + std::to_string(i + 1) +
                               " scrambles to a line or page end; choose another help key");
      }
      page.push_back(stored);
    }
    page.push_back(kHelpLineEnd);
  }
  page.push_back(kHelpPageEnd);
  if (page.size() >= kHelpEndMarker) return Fail(path, "page too long for its record");
  out.push_back(static_cast<std::uint8_t>(page.size() & 0xFF));
  out.push_back(static_cast<std::uint8_t>(page.size() >> 8));
  out.insert(out.end(), page.begin(), page.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint8_t key = helpKey;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--key") {
    char* end = nullptr;
    const long value = std::strtol(argv[2], &end, 0);
    if (*end != '\0' || value < 0 || value > 255) {
      std::fprintf(stderr, "make_help_data: --key wants a number 0..255, not %s\n", argv[2]);
      return 2;
    }
    key = static_cast<std::uint8_t>(value);
    first = 3;
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: make_help_data [--key N] OUTPUT PAGE.txt...\n");
    return 2;
  }
  const char* output = argv[first];
  std::vector<std::uint8_t> data;
  for (int i = first + 1; i < argc; ++i) {
    if (!PackPage(argv[i], key, data)) return 1;
  }
  data.push_back(static_cast<std::uint8_t>(kHelpEndMarker & 0xFF));
  data.push_back(static_cast<std::uint8_t>(kHelpEndMarker >> 8));
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) {
    std::fprintf(stderr, "make_help_data: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
