// Turns the panel font's ASCII art (data/panel_font.txt) into the proportional font record the
// program registers: one height byte, then 256 glyphs of 29 bytes (width, 14 rows of up to two
// bytes packed one after the other, bits inverted: 0 = ink).
//
//   make_panel_font panel_font.txt OUTPUT.cpp
//
// The text: "height 14", "widths" and 16 lines of 16 widths, then per drawn code "glyph XX" and
// 14 rows of exactly its width in '#' (ink) and '.', or "same XX YY" for a repeated shape.
// Lines starting with ';' are comments.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 14;
constexpr int kRecordBytes = 29;

struct Glyph {
  int width = 0;
  std::vector<std::string> art;  // empty: a blank glyph
};

[[noreturn]] void Fail(int line, const std::string& what) {
  std::cerr << "make_panel_font: line " << line << ": " << what << '\n';
  std::exit(1);
}

std::array<std::uint8_t, kRecordBytes> Record(const Glyph& glyph) {
  std::array<std::uint8_t, kRecordBytes> record{};
  record[0] = static_cast<std::uint8_t>(glyph.width);
  const int bytesPerRow = (glyph.width + 7) / 8;
  if (bytesPerRow == 0) return record;
  if (bytesPerRow > 2) {
    // Too wide for a record's rows: nothing to draw, all background.
    for (int i = 1; i < kRecordBytes; ++i) record[i] = 0xFF;
    return record;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int b = 0; b < bytesPerRow; ++b) {
      std::uint8_t byte = 0xFF;  // background, also beyond the width
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        if (!glyph.art.empty() && x < glyph.width && glyph.art[r][x] == '#') {
          byte = static_cast<std::uint8_t>(byte & ~(0x80 >> bit));
        }
      }
      record[1 + r * bytesPerRow + b] = byte;
    }
  }
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_panel_font panel_font.txt OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_panel_font: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::array<Glyph, 256> glyphs;
  int height = 0;
  int widthsRead = 0;
  int lineNumber = 0;
  std::string line;
  auto next = [&](std::string& out) {
    while (std::getline(in, out)) {
      ++lineNumber;
      if (!out.empty() && out.back() == '\r') out.pop_back();
      if (out.empty() || out[0] == ';') continue;
      return true;
    }
    return false;
  };
  while (next(line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "height") {
      words >> height;
      if (height != kRows) Fail(lineNumber, "the record format holds 14 rows");
    } else if (keyword == "widths") {
      // 16 lines of 16 widths, codes 00h..FFh.
      for (int row = 0; row < 16; ++row) {
        if (!next(line)) Fail(lineNumber, "the width table ends early");
        std::istringstream values(line);
        for (int i = 0; i < 16; ++i) {
          int w = -1;
          if (!(values >> w) || w < 0 || w > 255) Fail(lineNumber, "a width must be 0..255");
          glyphs[row * 16 + i].width = w;
          ++widthsRead;
        }
      }
    } else if (keyword == "glyph") {
      std::string codeText;
      words >> codeText;
      const int code = static_cast<int>(std::strtol(codeText.c_str(), nullptr, 16));
      if (code < 0 || code > 255 || codeText.empty()) Fail(lineNumber, "a glyph needs a hex code");
      Glyph& glyph = glyphs[code];
      if (!glyph.art.empty()) Fail(lineNumber, "glyph " + codeText + " is drawn twice");
      for (int r = 0; r < kRows; ++r) {
        if (!next(line)) Fail(lineNumber, "glyph " + codeText + " ends early");
        if (static_cast<int>(line.size()) != glyph.width ||
            line.find_first_not_of(".#") != std::string::npos) {
          Fail(lineNumber, "glyph " + codeText + ": rows are " + std::to_string(glyph.width) +
                               " characters of '.' and '#'");
        }
        glyph.art.push_back(line);
      }
      if (glyph.width > 16) Fail(lineNumber, "glyph " + codeText + " is wider than 16 pixels");
    } else if (keyword == "same") {
      // A code drawn like one already drawn (the font repeats some letters).
      std::string codeText, sourceText;
      words >> codeText >> sourceText;
      const long code = std::strtol(codeText.c_str(), nullptr, 16);
      const long source = std::strtol(sourceText.c_str(), nullptr, 16);
      if (code < 0 || code > 255 || source < 0 || source > 255 || glyphs[source].art.empty()) {
        Fail(lineNumber, "'same' needs a code and an already drawn code");
      }
      if (glyphs[code].width != glyphs[source].width) {
        Fail(lineNumber, "glyph " + codeText + " is not as wide as " + sourceText);
      }
      glyphs[code].art = glyphs[source].art;
    } else {
      Fail(lineNumber, "unknown keyword '" + keyword + "'");
    }
  }
  if (height == 0 || widthsRead != 256) Fail(lineNumber, "height and all 256 widths are needed");

  std::ofstream out(argv[2]);
  out << "// Generated by tools/make_panel_font.cpp from data/panel_font.txt; do not edit.\n"
      << "#include \"gfx/fonts.h\"\n\n"
      << "const std::array<std::uint8_t, kPanelFontBytes> PanelFont = {\n    " << height << ",";
  for (int code = 0; code < 256; ++code) {
    out << "\n   ";
    for (std::uint8_t byte : Record(glyphs[code])) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X,", byte);
      out << hex;
    }
  }
  out << "\n};\n";
  return out ? 0 : 1;
}
