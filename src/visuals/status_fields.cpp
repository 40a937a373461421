/*
 * Draws the status window's song, rate and time fields and the sample list with its LEDs.
 * DrawSongInfo lays down the unlit segments, separators and totals of the order and time fields,
 * and UpdateSongPosition then writes the live digits over them in plane 0, so the columns used by
 * the two have to agree. statusPanel remembers the row, rate and samples last shown, which lets
 * the repeated calls redraw digits only after a change.
 */
#include "visuals/status_fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/module.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/lcd.h"
#include "gfx/mouse.h"
#include "visuals/status_panel.h"

RateFollower followRateInDialog = nullptr;

namespace {

constexpr std::uint8_t kInterior = 0;
constexpr std::uint8_t kBackground = 4;
constexpr std::uint8_t kSampleNameColour = 8;
constexpr std::uint8_t kTitleColour = 10;
// Bit n of a mask selects plane n, and the planes add up to a palette colour: plane 3 alone is an
// unlit segment (8), plane 0 on top lights it (9), and plane 1 turns the pair red (10 and 11).
constexpr std::uint8_t kPlane0 = 0x01;
constexpr std::uint8_t kPlane1 = 0x02;
constexpr std::uint8_t kPlane3 = 0x08;
constexpr std::uint8_t kPlanes01 = 0x03;
constexpr std::uint8_t kPlanes03 = 0x09;
constexpr int kTicksPerSecond = 50;

// Rows of the status window's digit fields.
constexpr std::int16_t kFreqRow = 204;
constexpr std::int16_t kSeqRow = 236;
constexpr std::int16_t kPatternRow = 252;
constexpr std::int16_t kNoteRow = 268;
constexpr std::int16_t kTimeRow = 284;

// A stored name: its bytes up to the first zero, or all of them.
template <std::size_t N>
ShortString StoredName(const std::array<char, N>& bytes) {
  std::size_t length = 0;
  while (length < N && bytes[length] != 0) ++length;
  return ShortString(std::string_view(bytes.data(), length));
}

ShortString ThreeDigits(int n) {
  const char digits[3] = {static_cast<char>('0' + n / 100 % 10),
                          static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  return ShortString(std::string_view(digits, 3));
}

// Minutes and seconds of a tick count, at byte columns `column` and `column` + 3.
void DrawTime(std::uint8_t column, std::uint32_t ticks) {
  const std::uint32_t seconds = ticks / kTicksPerSecond;
  DrawLcdText(column, kTimeRow, FormatTwoDigits(static_cast<std::uint8_t>(seconds / 60)), kPlane0);
  const auto secondsColumn = static_cast<std::uint8_t>(column + 3);
  DrawLcdText(secondsColumn, kTimeRow, FormatTwoDigits(static_cast<std::uint8_t>(seconds % 60)),
              kPlane0);
  // Drawn last, or the number itself would overwrite it: 3250 ticks are 65 seconds, shown as
  // minute 1 and second 05.
  if (seconds % 60 < 10) DrawLcdText(secondsColumn, kTimeRow, "0", kPlane0);
}

void DrawSampleNames() {
  SelectFont(kFontRom8x8);
  for (int i = 1; i <= 16; ++i) {
    // i = 1 gives row 530, the row of LedPosition(0), which keeps each name level with its LED.
    const auto top = static_cast<std::int16_t>(17 * i + 513);
    FillBox(20, top, 194, static_cast<std::int16_t>(17 * i + 521), kBackground);
    DrawText(20, top, StoredName(module.samples[i - 1].name), kSampleNameColour);
  }
  for (int i = 1; i <= 15; ++i) {
    const auto top = static_cast<std::int16_t>(17 * i + 513);
    FillBox(220, top, 394, static_cast<std::int16_t>(17 * i + 521), kBackground);
    DrawText(220, top, StoredName(module.samples[16 + i - 1].name), kSampleNameColour);
  }
}

// The rate as five characters; a leading blank shows as 0 ("08000"), other blanks stay blank.
ShortString RateText(std::uint16_t rate) {
  // 800 becomes ";;800" and then "0;800"; a five-digit rate such as 44100 passes unchanged.
  std::string text = std::to_string(rate);
  while (text.size() < 5) text.insert(text.begin(), ';');
  if (text[0] == ';') text[0] = '0';
  return ShortString(text);
}

void MarkSamples() {
  // All old marks go out before a new one is lit: two channels may share a sample, and clearing
  // channel by channel could put out a light just set. The start value 31 points below the last
  // sample name.
  for (std::uint8_t marked : statusPanel.lastMarked) {
    const LedPlace place = LedPosition(marked);
    DrawLedOff(place.column, place.row);
  }
  if (!playing) return;
  for (std::size_t k = 0; k < voices.size(); ++k) {
    if (sequencer.voiceEnabled[k] == 0) continue;
    const std::uint8_t s = voices[k].sampleIndex;
    if (s >= 31) continue;
    const LedPlace place = LedPosition(s);
    DrawLedOn(place.column, place.row);
    statusPanel.lastMarked[k] = s;
  }
}

}  // namespace

void DrawSongInfo() {
  SelectFont(kFontRom8x16);
  FillBox(16, 188, 112, 204, kInterior);
  DrawText(16, 188, coreState.currentFileName, kBackground);

  SelectFont(kFontPanel);
  FillBox(72, 493, 400, 512, kBackground);
  DrawText(72, 497, StoredName(module.title), kTitleColour);

  if (coreState.openDialog == 0) DrawSampleNames();

  const SongPositionValues position = SongPosition();
  // An empty song counts as one order and one pattern, so the last numbers shown are 0 and not −1.
  const int songLength = position.songLength == 0 ? 1 : position.songLength;
  const int patternCount = position.patternCount == 0 ? 1 : position.patternCount;

  const int lastOrder = songLength - 1;
  if (lastOrder < 100) {
    // Columns 9 and 10 take the current order, 11 the colon, 12 and 13 the last order. The blanks
    // drawn next clear columns 7 and 8 in both planes, where a longer song has digits.
    DrawLcdText(7, kSeqRow, ";;88;88", kPlane3);
    DrawLcdText(7, kSeqRow, ";;", kPlanes03);
    DrawLcdText(11, kSeqRow, ":", kPlanes03);
    DrawLcdText(12, kSeqRow, FormatTwoDigits(static_cast<std::uint8_t>(lastOrder)), kPlane0);
  } else {
    DrawLcdText(7, kSeqRow, "888;888", kPlane3);
    DrawLcdText(10, kSeqRow, ":", kPlanes03);
    DrawLcdText(11, kSeqRow, ThreeDigits(lastOrder), kPlane0);
  }

  DrawLcdText(12, kPatternRow, FormatTwoDigits(static_cast<std::uint8_t>(patternCount - 1)),
              kPlane0);

  DrawLcdText(2, kTimeRow, ";;;;;", kPlanes01);
  // Elapsed minutes and seconds stand at columns 2 and 5, the total's at 8 and 11, with separators
  // at 4, 7 and 10.
  DrawLcdText(2, kTimeRow, "88;88;88;88", kPlane3);
  DrawLcdText(4, kTimeRow, "<88:88<", kPlanes03);
  // A song that ends by jumping back keeps its length as a negative total. The pre-scan keeps
  // the length within the order table; a song not scanned yet must not read past the totals.
  const std::size_t totalAt = std::min<std::size_t>(songLength, orderStartTicks.size() - 1);
  // The entry at songLength is where an order after the last would start, so its magnitude is the
  // whole playing time in ticks.
  const std::int64_t total = std::llabs(static_cast<std::int64_t>(orderStartTicks[totalAt]));
  DrawTime(8, static_cast<std::uint32_t>(total));
}

void DrawDeviceName() {
  static constexpr const char* kNames[] = {"SB",         "SB 2.0",        "SB Pro",
                                           "SB 16 Mono", "SB 16 Stereo",  "LPT DAC Mono",
                                           "LPT DAC St", "Stereo in One", "PC Speaker"};
  SelectFont(kFontPanel);
  FillBox(16, 222, 112, 236, kInterior);
  if (settings.playDevice < std::size(kNames)) {
    DrawText(16, 222, kNames[settings.playDevice], kBackground);
  }
}

void UpdateSongPosition() {
  // The LEDs come before the row test because voices can change while the row stays the same.
  if (coreState.openDialog == 0) MarkSamples();

  const SongPositionValues position = SongPosition();
  if (position.row == statusPanel.lastRowShown) return;
  statusPanel.lastRowShown = position.row;

  // The same split at 100 as in DrawSongInfo, whose columns these digits fill. In a song of 120
  // orders, order 42 is a blank at column 7 and "42" at column 8.
  if (position.songLength - 1 < 100) {
    DrawLcdText(9, kSeqRow, FormatTwoDigits(position.order), kPlane0);
  } else if (position.order >= 100) {
    DrawLcdText(7, kSeqRow, ThreeDigits(position.order), kPlane0);
  } else {
    DrawLcdText(7, kSeqRow, ";", kPlane0);
    DrawLcdText(8, kSeqRow, FormatTwoDigits(position.order), kPlane0);
  }
  DrawLcdText(9, kPatternRow, FormatTwoDigits(position.pattern), kPlane0);
  DrawLcdText(9, kNoteRow, FormatTwoDigits(position.row), kPlane0);
  DrawTime(2, sequencer.tickCount);
}

void UpdateMixingRate() {
  const std::uint16_t rate = settings.mixingRate;
  // Returning before lastRateShown is stored means a rate changed in picture mode is still drawn
  // by the first call afterwards.
  if (rate == statusPanel.lastRateShown || coreState.pictureMode) return;
  statusPanel.lastRateShown = rate;
  const ShortString text = RateText(rate);
  DrawLcdText(9, kFreqRow, text, kPlane0);
  if (coreState.openDialog != kPlayDeviceDialog) return;
  DrawLcdText(32, 681, text, kPlane0);
  if (followRateInDialog != nullptr) followRateInDialog(rate);
}

void ShowFreqRunning() {
  if (statusPanel.freqRunningShown) return;
  statusPanel.freqRunningShown = true;
  MouseHide();
  // Filling plane 1 recolours lit and unlit segments alike and leaves the digits in plane 0
  // untouched; ShowFreqStill undoes it with blanks.
  DrawLcdText(9, kFreqRow, "88888", kPlane1);
  MouseShow();
}

void ShowFreqStill() {
  if (!statusPanel.freqRunningShown) return;
  statusPanel.freqRunningShown = false;
  MouseHide();
  DrawLcdText(9, kFreqRow, ";;;;;", kPlane1);
  MouseShow();
}
