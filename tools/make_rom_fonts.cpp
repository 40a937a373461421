// Builds the video ROM's 8×8, 8×14 and 8×16 fonts in code page 437 from the system's console
// fonts (PSF files with a Unicode table), and writes them as C++ arrays.
//
//   make_rom_fonts FONT_DIR OUTPUT.cpp
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Code page 437 as Unicode; code 0 has no shape.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Shapes the console fonts hold under a neighbouring code point.
const std::map<char32_t, std::vector<char32_t>> kAlternatives = {
    {0x25BA, {0x25B6, 0x25B8}},  // ► as ▶ or ▸
    {0x25C4, {0x25C0, 0x25C2}},  // ◄ as ◀ or ◂
};

struct PsfFont {
  int height = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  std::map<char32_t, int> byCodePoint;
};

std::optional<std::vector<std::uint8_t>> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> chunk{};
  int got = 0;
  while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  if (got < 0) return std::nullopt;
  return data;
}

// PSF version 1: 4-byte header, 256 or 512 glyphs of one byte per row, then the Unicode table
// (per glyph: UCS-2 code points, FFFEh starting sequences, FFFFh ending the glyph's list).
std::optional<PsfFont> ParsePsf1(const std::vector<std::uint8_t>& data) {
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return std::nullopt;
  PsfFont font;
  const int mode = data[2];
  font.height = data[3];
  const int count = (mode & 1) ? 512 : 256;
  std::size_t pos = 4;
  if (data.size() < pos + static_cast<std::size_t>(count) * font.height) return std::nullopt;
  for (int g = 0; g < count; ++g) {
    font.glyphs.emplace_back(data.begin() + pos, data.begin() + pos + font.height);
    pos += font.height;
  }
  if ((mode & 2) == 0) return std::nullopt;  // without a Unicode table nothing can be mapped
  for (int g = 0; g < count && pos + 1 < data.size(); ++g) {
    bool inSequence = false;
    while (pos + 1 < data.size()) {
      const char32_t u = data[pos] | data[pos + 1] << 8;
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) {
        inSequence = true;
        continue;
      }
      if (!inSequence) font.byCodePoint.emplace(u, g);
    }
  }
  return font;
}

std::optional<PsfFont> LoadFont(const std::string& path) {
  auto data = ReadGzip(path);
  if (!data) return std::nullopt;
  return ParsePsf1(*data);
}

// The glyph of a CP437 code from the first font that has it, or nothing.
std::optional<std::vector<std::uint8_t>> Find(const std::vector<const PsfFont*>& fonts, int code) {
  std::vector<char32_t> wanted{kCp437[code]};
  if (auto alt = kAlternatives.find(kCp437[code]); alt != kAlternatives.end()) {
    wanted.insert(wanted.end(), alt->second.begin(), alt->second.end());
  }
  for (const PsfFont* font : fonts) {
    for (char32_t u : wanted) {
      if (auto it = font->byCodePoint.find(u); it != font->byCodePoint.end()) {
        return font->glyphs[it->second];
      }
    }
  }
  return std::nullopt;
}

// Uni2 stands in arrows and single lines for some triangles and double box lines, which the
// Greek set draws as they are; for letters Uni2 is the nearer to the VGA's own.
bool SymbolCode(int code) {
  return code < 0x20 || (code >= 0xB0 && code < 0xE0);
}

std::vector<PsfFont> FontChain(const std::string& dir, int height) {
  std::vector<PsfFont> fonts;
  for (const char* family : {"Uni2", "FullGreek", "Uni1", "Lat15"}) {
    const std::string path = dir + "/" + family + "-VGA" + std::to_string(height) + ".psf.gz";
    auto font = LoadFont(path);
    if (!font || font->height != height) {
      std::cerr << "make_rom_fonts: cannot use " << path << '\n';
      fonts.clear();
      return fonts;
    }
    fonts.push_back(*font);
  }
  return fonts;
}

// A glyph the smaller fonts lack, from the 16-row one: 14 rows drop the first and the last,
// 8 rows take every other.
std::vector<std::uint8_t> Shrink(const std::vector<std::uint8_t>& tall, int height) {
  std::vector<std::uint8_t> out(height, 0);
  for (int r = 0; r < height; ++r) {
    const int from = height == 14 ? r + 1 : 2 * r + 1;
    if (from < static_cast<int>(tall.size())) out[r] = tall[from];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_rom_fonts FONT_DIR OUTPUT.cpp\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::map<int, std::vector<std::uint8_t>> tables;
  std::vector<std::vector<std::uint8_t>> tall(256);
  for (int height : {16, 14, 8}) {
    const auto fonts = FontChain(dir, height);
    std::vector<const PsfFont*> letters;
    for (const PsfFont& font : fonts) letters.push_back(&font);
    std::vector<const PsfFont*> symbols = letters;
    if (symbols.size() > 1) std::swap(symbols[0], symbols[1]);
    if (fonts.empty()) {
      std::cerr << "make_rom_fonts: no " << height << "-row VGA console font in " << dir
                << " (install console-setup-linux)\n";
      return 1;
    }
    std::vector<std::uint8_t>& table = tables[height];
    table.assign(256u * height, 0);
    for (int code = 1; code < 256; ++code) {
      auto glyph = Find(SymbolCode(code) ? symbols : letters, code);
      if (!glyph && height != 16 && !tall[code].empty()) glyph = Shrink(tall[code], height);
      if (!glyph) {
        std::cerr << "make_rom_fonts: no shape for code " << code << " in " << height << " rows\n";
        return 1;
      }
      if (height == 16) tall[code] = *glyph;
      for (int r = 0; r < height; ++r) table[code * height + r] = (*glyph)[r];
    }
  }

  std::ofstream out(argv[2]);
  out << "// Generated by tools/make_rom_fonts.cpp from the console fonts; do not edit.\n"
      << "#include \"pc/video/rom_fonts.h\"\n\nnamespace pc {\n";
  for (int height : {8, 14, 16}) {
    out << "\nconst std::array<std::uint8_t, 256 * " << height << "> kRomFont8x" << height
        << " = {";
    const auto& table = tables[height];
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (i % height == 0) out << "\n   ";
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X,", table[i]);
      out << hex;
    }
    out << "\n};\n";
  }
  out << "\n}  // namespace pc\n";
  return out ? 0 : 1;
}
