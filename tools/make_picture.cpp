// Makes the full-screen picture's record: a synthwave dusk of 320 × 200 pixels in 256 colours
// whose regions use the three colour groups that pulse with the music (1..57 the bass:
// mountains and the floor's grid; 58..119 the middle: the sun; 120..209 the highs: the sky and
// its stars; 0 stays black), then its palette, the packed length and the run-length packets.
//
//   make_picture OUTPUT
//
// The same bytes on every build: integer geometry, and the few curves rounded to whole pixels.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kHorizon = 120;

// Colour ranges of the picture's parts inside the three groups.
constexpr int kMountainFirst = 1, kMountainLast = 28;
constexpr int kGridFirst = 29, kGridLast = 57;
constexpr int kSunFirst = 58, kSunLast = 119;
constexpr int kSkyFirst = 120, kSkyLast = 199;
constexpr int kStarFirst = 200, kStarLast = 209;

struct Rgb {
  int r, g, b;
};

// Entries first..last from one colour to another, in even steps.
void Ramp(std::array<std::uint8_t, 768>& palette, int first, int last, Rgb from, Rgb to) {
  const int steps = last - first;
  for (int i = first; i <= last; ++i) {
    const int t = i - first;
    palette[3 * i] = static_cast<std::uint8_t>(from.r + (to.r - from.r) * t / steps);
    palette[3 * i + 1] = static_cast<std::uint8_t>(from.g + (to.g - from.g) * t / steps);
    palette[3 * i + 2] = static_cast<std::uint8_t>(from.b + (to.b - from.b) * t / steps);
  }
}

// The pulse darkens every component by the same amount, so each colour keeps one component at
// full strength: quiet music still shows its hue, loud music the whole picture.
std::array<std::uint8_t, 768> MakePalette() {
  std::array<std::uint8_t, 768> palette{};
  Ramp(palette, kMountainFirst, kMountainLast, {63, 34, 63}, {34, 0, 63});
  Ramp(palette, kGridFirst, kGridLast, {44, 0, 63}, {63, 44, 63});
  Ramp(palette, kSunFirst, kSunLast, {63, 63, 30}, {63, 22, 44});
  Ramp(palette, kSkyFirst, kSkyLast, {14, 6, 63}, {63, 24, 60});
  Ramp(palette, kStarFirst, kStarLast, {48, 52, 63}, {63, 63, 63});
  return palette;
}

int Ridge(int x) {
  const double h = 17.0 + 7.0 * std::sin(x * 0.045 + 0.7) + 4.0 * std::sin(x * 0.11 + 2.1) +
                   2.0 * std::sin(x * 0.31);
  return static_cast<int>(std::lround(h));
}

std::vector<std::uint8_t> MakePixels() {
  std::vector<std::uint8_t> pixels(kWidth * kHeight, 0);
  auto at = [&pixels](int x, int y) -> std::uint8_t& { return pixels[y * kWidth + x]; };

  // The sky: one shade a row, darkest at the top.
  for (int y = 0; y < kHorizon; ++y) {
    const auto shade =
        static_cast<std::uint8_t>(kSkyFirst + y * (kSkyLast - kSkyFirst) / (kHorizon - 1));
    for (int x = 0; x < kWidth; ++x) at(x, y) = shade;
  }
  // Stars, scattered by a fixed sequence, thinning towards the horizon.
  std::uint32_t state = 20261215;
  for (int i = 0; i < 90; ++i) {
    state = state * 1664525u + 1013904223u;
    const int x = static_cast<int>(state >> 8) % kWidth;
    state = state * 1664525u + 1013904223u;
    const int y = static_cast<int>((state >> 8) % 70) * static_cast<int>((state >> 20) % 70) / 70;
    at(x, y) = static_cast<std::uint8_t>(kStarFirst + (state >> 4) % 10);
  }
  // The sun: a disc whose lower half is cut by widening gaps, yellow above, rose below.
  constexpr int cx = 160, cy = 74, radius = 52;
  for (int y = cy - radius; y <= cy + radius && y < kHorizon; ++y) {
    const int dy = y - cy;
    if (dy > 0 && dy % 8 < dy / 8) continue;
    const auto shade = static_cast<std::uint8_t>(
        kSunFirst + (y - (cy - radius)) * (kSunLast - kSunFirst) / (2 * radius));
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const int dx = x - cx;
      if (dx * dx + dy * dy <= radius * radius) at(x, y) = shade;
    }
  }
  // Mountains in front of the sun, lit along their ridge.
  for (int x = 0; x < kWidth; ++x) {
    const int top = kHorizon - Ridge(x);
    for (int y = top; y < kHorizon; ++y) {
      const int depth = y - top;
      at(x, y) =
          static_cast<std::uint8_t>(kMountainFirst + (depth * 2 < kMountainLast - kMountainFirst
                                                          ? depth * 2
                                                          : kMountainLast - kMountainFirst));
    }
  }
  // The floor: black, with a grid running to the vanishing point, brighter near.
  auto gridShade = [](int y) {
    return static_cast<std::uint8_t>(kGridFirst + (y - kHorizon) * (kGridLast - kGridFirst) /
                                                      (kHeight - 1 - kHorizon));
  };
  for (int x = 0; x < kWidth; ++x) at(x, kHorizon) = gridShade(kHorizon);
  for (int k = 1; k <= 11; ++k) {
    const int y = kHorizon + k * k * (kHeight - kHorizon) / 121;
    if (y >= kHeight) continue;
    for (int x = 0; x < kWidth; ++x) at(x, y) = gridShade(y);
  }
  for (int j = -14; j <= 14; ++j) {
    // Near the horizon the lines would only be dots.
    for (int y = kHorizon + 3; y < kHeight; ++y) {
      const int x = cx + j * 36 * (y - kHorizon) / (kHeight - 1 - kHorizon);
      if (x >= 0 && x < kWidth) at(x, y) = gridShade(y);
    }
  }
  return pixels;
}

// Runs of two or more identical pixels become run packets, everything else literal packets.
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> literal;
  auto flushLiteral = [&] {
    if (literal.empty()) return;
    out.push_back(static_cast<std::uint8_t>(128 + literal.size()));
    out.insert(out.end(), literal.begin(), literal.end());
    literal.clear();
  };
  std::size_t i = 0;
  while (i < pixels.size()) {
    std::size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 127) ++run;
    if (run >= 2) {
      flushLiteral();
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(pixels[i]);
      i += run;
    } else {
      literal.push_back(pixels[i++]);
      if (literal.size() == 127) flushLiteral();
    }
  }
  flushLiteral();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_picture OUTPUT\n");
    return 2;
  }
  const std::array<std::uint8_t, 768> palette = MakePalette();
  const std::vector<std::uint8_t> packed = Pack(MakePixels());
  if (packed.size() > 0xFFFF) {
    std::fprintf(stderr, "make_picture: %zu packed bytes, more than a 16-bit length holds\n",
                 packed.size());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(palette.data()), palette.size());
  const char length[2] = {static_cast<char>(packed.size() & 0xFF),
                          static_cast<char>(packed.size() >> 8)};
  out.write(length, 2);
  out.write(reinterpret_cast<const char*>(packed.data()),
            static_cast<std::streamsize>(packed.size()));
  if (!out) {
    std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
