// The desktop icon: the title graphic's chrome "O" (data/logo.txt) on the panel's background,
// enlarged by a whole factor with crisp pixels, as a square PNG.
//
//   make_icon logo.txt SIZE OUTPUT.png
//
// The colours are the panel's default palette (6-bit DAC values, times 255 / 63).
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The "O" in the graphic: its columns and rows, outline and shadow included.
constexpr int kLeft = 47;
constexpr int kTop = 0;
constexpr int kWidth = 18;
constexpr int kHeight = 21;
constexpr int kSide = kHeight;  // the square the letter is centred in

struct Rgb {
  std::uint8_t r, g, b;
};

// Integer division rounds down: 63 gives 255 and 46 gives 186.
constexpr Rgb Dac(int r, int g, int b) {
  return Rgb{static_cast<std::uint8_t>(r * 255 / 63), static_cast<std::uint8_t>(g * 255 / 63),
             static_cast<std::uint8_t>(b * 255 / 63)};
}

// The legend of data/logo.txt in the panel's default colours.
bool ColourOf(char c, Rgb& rgb) {
  switch (c) {
    case '.':
      rgb = Dac(46, 35, 31);  // background
      return true;
    case ':':
      rgb = Dac(30, 20, 18);  // shadow
      return true;
    case '*':
      rgb = Dac(15, 0, 0);  // low-band light
      return true;
    case '+':
      rgb = Dac(58, 47, 41);  // highlight
      return true;
    case '#':
    // Characters the graphic keeps apart share one colour here, as do the two face characters
    // below.
    case '%':
      rgb = Dac(0, 0, 0);  // outline
      return true;
    case 'o':
    case '@':
      rgb = Dac(63, 63, 63);  // face
      return true;
    // An unknown character leaves rgb alone, and main stops on the false result.
    default:
      return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_icon logo.txt SIZE OUTPUT.png\n";
    return 2;
  }
  const int size = std::atoi(argv[2]);
  // atoi gives 0 for text that is no number, which this refuses too. The lower limit also keeps
  // the scale below at 1 or more, so it can be divided by.
  if (size < kSide || size > 1024) {
    std::cerr << "make_icon: SIZE is " << kSide << " to 1024 pixels\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_icon: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and comment lines do not count as rows, so the row numbers used below are those of the
    // graphic, from 0.
    if (line.empty() || line[0] == ';') continue;
    rows.push_back(line);
  }
  if (static_cast<int>(rows.size()) < kTop + kHeight) {
    std::cerr << "make_icon: the graphic has too few rows\n";
    return 1;
  }

  Rgb background{};
  ColourOf('.', background);
  std::vector<Rgb> square(kSide * kSide, background);
  // (21 - 18) / 2 is 1: one background column on the left, two on the right.
  const int offset = (kSide - kWidth) / 2;
  for (int y = 0; y < kHeight; ++y) {
    const std::string& row = rows[kTop + y];
    for (int x = 0; x < kWidth; ++x) {
      Rgb rgb{};
      // The length is tested first so that the character is read only when the row has it.
      if (kLeft + x >= static_cast<int>(row.size()) || !ColourOf(row[kLeft + x], rgb)) {
        std::cerr << "make_icon: row " << kTop + y << " does not reach the letter\n";
        return 1;
      }
      square[y * kSide + offset + x] = rgb;
    }
  }

  // Only whole factors keep the pixels crisp. SIZE 256 gives a scale of 12, a 252-pixel letter
  // square and a margin of 2 filled with background.
  const int scale = size / kSide;
  const int margin = (size - kSide * scale) / 2;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Clamping keeps margin pixels within the square's range; `inside` then decides whether the
      // looked-up colour is used.
      const int sx = std::min(std::max((x - margin) / scale, 0), kSide - 1);
      const int sy = std::min(std::max((y - margin) / scale, 0), kSide - 1);
      const bool inside =
          x >= margin && y >= margin && x < margin + kSide * scale && y < margin + kSide * scale;
      const Rgb rgb = inside ? square[sy * kSide + sx] : background;
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 3];
      p[0] = rgb.r;
      p[1] = rgb.g;
      p[2] = rgb.b;
    }
  }

  FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::cerr << "make_icon: cannot write " << argv[3] << '\n';
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this setjmp, so a failure in the calls below also
  // ends in this branch, which releases both structures and the file.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::cerr << "make_icon: libpng failed\n";
    return 1;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y)
    png_write_row(png, &pixels[static_cast<std::size_t>(y) * size * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a write that fails only then still gives exit
  // status 1.
  return std::fclose(file) == 0 ? 0 : 1;
}
