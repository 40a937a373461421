/*
 * Loads a packed 256-colour picture and pulses its colours with the music. LoadPicture fills
 * picturePalette and display memory but leaves the DAC black. PicturePass then turns new sound
 * into band levels, from which PulsePalette derives pulsePalette, leaving picturePalette unchanged
 * as the source for the next pass.
 */
#include "visuals/picture.h"

#include <string>

#include "engine/playback.h"
#include "foundation/appended_data.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "visuals/rle.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"

std::array<std::uint8_t, 768> picturePalette{};

namespace {

constexpr std::uint8_t kPictureMode = 0x13;
constexpr std::uint8_t kBrightest = 63;
constexpr std::size_t kPaletteBytes = 768;

void WritePixel(std::uint16_t offset, std::uint8_t value) {
  vga::Write(offset, value);
}

// Everything after the mode set: palette, length, packed pixels, then the drawing.
bool ReadAndDraw(std::uint16_t file) {
  std::uint8_t lengthBytes[2] = {};
  if (!ReadBlock(file, picturePalette.data(), kPaletteBytes) ||
      !ReadBlock(file, lengthBytes, sizeof lengthBytes)) {
    return false;
  }
  // The length is stored low byte first: 0x34, 0x12 means 0x1234.
  const auto length = static_cast<std::uint16_t>(lengthBytes[0] | lengthBytes[1] << 8);
  // An empty picture still asks for one byte, so a null result can be taken as a failed
  // allocation.
  auto* packed = static_cast<std::uint8_t*>(PoolAllocate(length == 0 ? 1 : length));
  if (packed == nullptr) return false;
  const bool read = ReadBlock(file, packed, length);
  // The mode set cleared the screen to colour 0: runs of 0 need not be written.
  if (read) DecodeRle(packed, length, WritePixel, true);
  PoolFree(packed);
  return read;
}

}  // namespace

BandLimits PictureBandLimits(std::uint8_t method) {
  return method == 1 ? BandLimits{5, 40, 63} : BandLimits{3, 20, 31};
}

bool LoadPicture() {
  std::string programFile(programBase.View());
  programFile += ".exe";
  std::uint16_t file = 0;
  if (!OpenAppendedPart(programFile, AppendedPart::kPicture, file)) return false;
  picturePalette.fill(0);
  SetVideoMode(kPictureMode);
  // A mode set loads the BIOS's default colours; black entries hide the picture while it is being
  // drawn.
  SetDacBlock(picturePalette.data(), 0, 256);
  const bool drawn = ReadAndDraw(file);
  CloseFile(file);
  // A failed read may have left part of a palette behind.
  if (!drawn) picturePalette.fill(0);
  return drawn;
}

void PicturePass() {
  FillScopeBuffer(scopeBuffer);
  AnalyseSpectrum(scopeBuffer);
  ScaleBars();
  // Must be set before PulsePalette, because ComputeBandLevels limits each band's fall by it. The
  // credit of 4 set without a playing module gives a step of 2.
  decayStep = static_cast<std::uint8_t>(playback.tickCredit / 2);
  const std::uint8_t method = SpectrumMethod();
  PulsePalette(PictureBandLimits(method), StereoMethod(method));
  playback.tickCredit = 0;
}

void PulsePalette(const BandLimits& limits, bool stereo) {
  ComputeBandLevels(limits, stereo, true, 0);
  const std::uint8_t groups[3][2] = {{kLowColours[0], kLowColours[1]},
                                     {kMiddleColours[0], kMiddleColours[1]},
                                     {kHighColours[0], kHighColours[1]}};
  for (int band = 0; band < 3; ++band) {
    const int darken = kBrightest - lights.bandLevel[band];
    // Counts bytes, three to an entry: the low group covers 3 to 173. At level 20 darken is 43, so
    // a value of 50 becomes 7 and one of 30 becomes 0. Entries outside the groups keep the zeros
    // from InitLights.
    for (int i = 3 * groups[band][0]; i < 3 * (groups[band][1] + 1); ++i) {
      const int value = picturePalette[i] - darken;
      pulsePalette[i] = static_cast<std::uint8_t>(value > 0 ? value : 0);
    }
  }
  SetDacBlock(pulsePalette.data(), 0, 256);
}
