/*
 * Draws the spectrum panel's frames and unlit grid and holds the analyser's shared state. The grid
 * sits in plane 3, with plane 1 added in the red zone, and lit units sit in plane 0, so bars
 * change without the grid being redrawn. LayoutSpectrumPanel compares the current method with the
 * one last laid out and redraws everything or just what differs. InitSpectrum comes first, as it
 * empties the state and the label callback.
 */
#include "visuals/spectrum.h"

#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"
#include "visuals/panel_parts.h"
#include "visuals/spectrum_tables.h"

SpectrumState spectrum;
QuitHelpMover moveQuitAndHelp = nullptr;

namespace {

constexpr std::uint8_t kBackground = 4;
constexpr std::uint8_t kPlane0 = 0x01;
constexpr std::uint8_t kPlane3 = 0x08;
constexpr std::uint8_t kPlanes13 = 0x0A;
// Units 45..67 are the red zone at the top.
constexpr int kFirstRedUnit = 45;

constexpr std::uint16_t UnitRow(int unit) {
  // Unit 0 is row 475, unit 45 row 385 and the top unit 67 row 341; DrawBars relies on the same
  // spacing.
  return static_cast<std::uint16_t>(475 - 2 * unit);
}

void WriteRowBytes(std::uint16_t row, int firstByte, int count, std::uint8_t value) {
  const auto start = static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * row + firstByte);
  for (int b = 0; b < count; ++b) vga::Write(static_cast<std::uint16_t>(start + b), value);
}

// Every unit row in its grid colour: planes 1 and 3 in the red zone, plane 3 below it.
template <typename DrawRow>
void ForEachGridRow(DrawRow drawRow) {
  for (int unit = 0; unit < kBarUnits; ++unit) {
    SelectPlanes(unit >= kFirstRedUnit ? kPlanes13 : kPlane3);
    drawRow(UnitRow(unit));
  }
}

// Puts out every lit unit and marker between the two bytes, grid untouched.
void ClearLitUnits(int firstByte, int lastByte) {
  SelectPlanes(kPlane0);
  for (int unit = 0; unit < kBarUnits; ++unit) {
    WriteRowBytes(UnitRow(unit), firstByte, lastByte - firstByte + 1, 0);
  }
}

void LayoutMono(bool monoBefore) {
  // Mono methods share one window but differ in unit width, so the grid is rewritten over the same
  // 64 bytes and the frame stays.
  if (monoBefore) {
    DrawBarGrid();
    ClearLitUnits(8, 71);
    return;
  }
  FillBox(0, 334, 60, 479, kBackground);
  FillBox(580, 334, 639, 479, kBackground);
  if (moveQuitAndHelp != nullptr) moveQuitAndHelp(false);
  DisplayWindow(61, 334, 579, 479, 3);
  DrawBarGrid();
}

void LayoutStereo(bool stereoBefore) {
  if (stereoBefore) {
    // Methods 4 and 5 place the same narrow bars, so the grid can stay as it is.
    ClearLitUnits(1, 32);
    ClearLitUnits(47, 78);
    return;
  }
  DisplayWindow(5, 334, 267, 479, 3);
  DisplayWindow(373, 334, 635, 479, 3);
  ForEachGridRow([](std::uint16_t row) {
    WriteRowBytes(row, 1, 32, 0x7E);
    WriteRowBytes(row, 47, 32, 0x7E);
  });
  FillBox(268, 334, 372, 479, kBackground);
  if (moveQuitAndHelp != nullptr) moveQuitAndHelp(true);
  FillBox(0, 334, 4, 479, kBackground);
  FillBox(636, 334, 639, 479, kBackground);
}

}  // namespace

std::uint8_t SpectrumMethod() {
  const std::uint8_t method = settings.fftMethod;
  return method >= 1 && method <= 5 ? method : 1;
}

void InitSpectrum() {
  spectrum = SpectrumState{};
  moveQuitAndHelp = nullptr;
  spectrum.logCoarse = LogCoarseTable;
  spectrum.logFine = LogFineTable;
  settings.peakHold = 75;
  settings.barSpeed = 128;
}

// Touches no pixels: units still lit are no longer tracked by barLevel, and LayoutSpectrumPanel
// has to clear them.
void ResetSpectrum() {
  spectrum.barTarget.fill(0);
  for (int i = 0; i < 64; ++i) spectrum.binPower[i] = 0;
  spectrum.barLevel.fill(0);
  spectrum.peakLevel.fill(0);
  spectrum.peakTimer.fill(0);
}

void ForgetSpectrumLayout() {
  spectrum.layoutMethod = 0;
}

void LayoutSpectrumPanel() {
  if (coreState.pictureMode) return;
  MouseHide();
  ResetGraphicsRegisters();
  const std::uint8_t method = SpectrumMethod();
  const std::uint8_t before = spectrum.layoutMethod;
  if (StereoMethod(method)) {
    LayoutStereo(StereoMethod(before));
  } else {
    // 0 means nothing is laid out, yet it is not a stereo method either; without its own test the
    // first mono layout would skip the frames.
    LayoutMono(before != 0 && !StereoMethod(before));
  }
  spectrum.layoutMethod = method;
  MouseShow();
}

void DrawBarGrid() {
  const bool narrow = SpectrumMethod() == 1;
  ForEachGridRow([narrow](std::uint16_t row) {
    if (narrow) {
      WriteRowBytes(row, 8, 64, 0x7E);
      return;
    }
    const auto start = static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * row + 8);
    // Two bytes make one wide unit: 14 pixels with a dark one at each end.
    for (int pair = 0; pair < 32; ++pair) {
      vga::Write(static_cast<std::uint16_t>(start + 2 * pair), 0x7F);
      vga::Write(static_cast<std::uint16_t>(start + 2 * pair + 1), 0xFE);
    }
  });
}
