// Bar heights from the bin powers, and the bars drawn towards them.
#include "foundation/settings.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"

namespace {

// Unit u is the single row 475 − 2u; the rows between units stay dark.
constexpr int kBottomUnitRow = 475;

// Where bar i of the method lies in a unit row, and how a lit unit looks.
struct BarPlace {
  std::uint8_t firstByte = 0;
  bool wide = false;  // two bytes, 0x7F then 0xFE, instead of one 0x7E
};

BarPlace PlaceOf(std::uint8_t method, int i) {
  if (method == 2 || method == 3) return {static_cast<std::uint8_t>(8 + 2 * i), true};
  if (StereoMethod(method)) return {static_cast<std::uint8_t>(i < 32 ? 1 + i : 15 + i), false};
  return {static_cast<std::uint8_t>(8 + i), false};
}

void WriteUnit(BarPlace place, int unit, bool lit) {
  const auto offset = static_cast<std::uint16_t>(
      VirtualScreen::kBytesPerRow * (kBottomUnitRow - 2 * unit) + place.firstByte);
  if (place.wide) {
    vga::Write(offset, lit ? 0x7F : 0);
    vga::Write(static_cast<std::uint16_t>(offset + 1), lit ? 0xFE : 0);
  } else {
    vga::Write(offset, lit ? 0x7E : 0);
  }
}

void WriteUnits(BarPlace place, int from, int to, bool lit) {
  for (int unit = from; unit < to; ++unit) WriteUnit(place, unit, lit);
}

}  // namespace

void ScaleBars() {
  const std::uint8_t method = SpectrumMethod();
  const int count = BarCount(method);
  const bool paired = method == 3 || method == 5;
  for (int i = 0; i < count; ++i) {
    std::uint16_t v = spectrum.binPower[i];
    if (paired) {
      const std::uint16_t a = spectrum.binPower[2 * i];
      const std::uint16_t b = spectrum.binPower[2 * i + 1];
      v = a > b ? a : b;
    }
    if (settings.logScale == 0) {
      spectrum.barTarget[i] = static_cast<std::uint8_t>(v >> 8);
    } else {
      spectrum.barTarget[i] = v >= 1024 ? spectrum.logCoarse[v >> 8] : spectrum.logFine[v];
    }
  }
}

void DrawBars() {
  SelectPlanes(0x01);
  const std::uint8_t method = SpectrumMethod();
  const std::uint8_t d = decayStep;
  const int count = BarCount(method);
  for (int i = 0; i < count; ++i) {
    const BarPlace place = PlaceOf(method, i);
    std::uint8_t& level = spectrum.barLevel[i];
    std::uint8_t& peak = spectrum.peakLevel[i];
    std::uint8_t& timer = spectrum.peakTimer[i];

    const std::uint8_t oldTimer = timer;
    timer = static_cast<std::uint8_t>(timer - d);
    if (oldTimer <= d && peak != 0) {
      WriteUnit(place, peak - 1, false);
      peak = 0;
    }

    const std::uint8_t h = spectrum.barTarget[i] < kBarUnits ? spectrum.barTarget[i] : kBarUnits;
    const std::uint8_t cur = level;
    if (h >= cur) {
      WriteUnits(place, cur, h, true);
      level = h;
      if (h >= peak && h != 0) {
        // The top unit becomes the marker, so a falling bar leaves it standing.
        peak = h;
        timer = settings.peakHold;
        level = static_cast<std::uint8_t>(h - 1);
      }
    } else if (cur >= d) {
      const std::uint8_t fallen = cur - h > d ? static_cast<std::uint8_t>(cur - d) : h;
      WriteUnits(place, fallen, cur, false);
      level = fallen;
    } else {
      // A bar lower than one pass's fall drops to nothing; a marker above it stays.
      WriteUnits(place, 0, cur, false);
      level = 0;
    }
  }
}
