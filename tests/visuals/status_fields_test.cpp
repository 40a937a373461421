// The live fields of the status panel, read back from the card's planes as seven-segment
// characters.
#include "visuals/status_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/module.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/lcd.h"
#include "gfx/mouse.h"
#include "pc/machine.h"
#include "pc/video/vga_pixels.h"
#include "visuals/status_panel.h"

namespace {

// Entry g stands for glyph g of LcdFont, so the order must follow the font. In the expected
// strings ';' is a blank cell, '<' the colon inside a time and ':' the mark between two fields, so
// "88<88:88<88" holds two times.
constexpr std::uint8_t kDigitChars[] = "0123456789:;<";

// A test sets the engine's globals, calls a draw or update function and reads the result back from
// plane memory. Planes are read one at a time because one cell can hold several layers: lit digits
// in plane 0, the unlit 8s behind them in plane 3.
class StatusFields : public ::testing::Test {
 protected:
  // Tests run in one process share these globals, so module, core state and settings are put back
  // here; a picture mode or dialog left over from one test would change what the next one draws.
  void SetUp() override {
    InitGraphics();
    InitMouse();
    SetVideoMode(0x12);
    RegisterFont(kFontPanel, PanelFont.data());
    ResetModule();
    InitSequencer();
    coreState = CoreState{};
    settings = Settings{};
    InitStatusPanel();
  }
  // Playback is switched off here too, so that a test which ends early does not hand a playing
  // song to the next.
  void TearDown() override { playing = false; }

  // In mode 0x12 a row is 80 bytes and a byte holds eight pixels of one plane, so columns count in
  // 8-pixel steps: column 9 on row 204 is byte 80 * 204 + 9 = 16329.
  std::uint8_t PlaneByte(int plane, int column, int row) {
    return machine.vga().planes().Plane(plane)[80 * row + column];
  }
  // The characters of `count` digit cells from `column` on `row` in one plane ('?' where a
  // cell holds no glyph of the digit font).
  std::string Digits(int plane, int column, int row, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c) {
      char found = '?';
      for (std::size_t g = 0; g < LcdFont.size(); ++g) {
        bool same = true;
        // All 16 rows must match, so one stray bit makes the cell '?' unless it happens to form
        // another glyph. After the first difference the && skips further reads.
        for (int r = 0; r < 16; ++r) same = same && PlaneByte(plane, c, row + r) == LcdFont[g][r];
        if (same) {
          found = static_cast<char>(kDigitChars[g]);
          break;
        }
      }
      out += found;
    }
    return out;
  }
  // A new row, so that the position fields are drawn again.
  void ShowPosition(std::uint8_t order, std::uint8_t row) {
    sequencer.orderPosition = order;
    // The stored position is 16 times the row shown: row 17 is stored as 272 and reads back as
    // "17".
    sequencer.rowPosition = static_cast<std::uint16_t>(16 * row);
    UpdateSongPosition();
  }

  // Declared before the binding that refers to it, so it is built first and destroyed last.
  pc::Machine machine;
  pc::MachineBinding binding{machine};
};

TEST_F(StatusFields, MixingRateIsFiveDigitsWithALeadingZeroAndRedrawnOnlyOnChange) {
  for (const auto& [rate, text] : {std::pair<std::uint16_t, const char*>{8000, "08000"},
                                   {18000, "18000"},
                                   {44100, "44100"},
                                   {1000, "01000"}}) {
    settings.mixingRate = rate;
    UpdateMixingRate();
    EXPECT_EQ(Digits(0, 9, 204, 5), text);
  }
  // Blanks are drawn over the field behind the panel's back; a redraw of the unchanged 1000 would
  // replace them with "01000".
  DrawLcdText(9, 204, ";;;;;", 0x01);
  UpdateMixingRate();
  EXPECT_EQ(Digits(0, 9, 204, 5), ";;;;;") << "the same rate is not drawn again";

  settings.mixingRate = 22000;
  coreState.pictureMode = true;
  UpdateMixingRate();
  EXPECT_EQ(Digits(0, 9, 204, 5), ";;;;;") << "not in picture mode";
  // The rate is not set again: the 22000 skipped in picture mode must still count as a change at
  // the next call.
  coreState.pictureMode = false;
  coreState.openDialog = 5;
  UpdateMixingRate();
  EXPECT_EQ(Digits(0, 9, 204, 5), "22000");
  EXPECT_EQ(Digits(0, 32, 681, 5), "22000") << "and in the Play Device dialog";
}

TEST_F(StatusFields, TimesShowMinutesWithABlankTensDigitAndTwoDigitSeconds) {
  module.songLength = 3;
  // The entry after the last order holds the song's end, so with three orders index 3 is the total
  // time.
  orderStartNs[3] = 0;
  DrawSongInfo();
  EXPECT_EQ(Digits(3, 2, 284, 11), "88<88:88<88");
  EXPECT_EQ(Digits(0, 7, 284, 6), ":;0<00") << "a total of 0 ticks is 0:00";

  // One nanosecond short of 66 s: whole seconds are cut, not rounded, giving 65 s, or 1:05.
  sequencer.songTimeNs = 65'999'999'999;
  ShowPosition(0, 1);
  EXPECT_EQ(Digits(0, 2, 284, 5), ";1<05") << "65 s elapsed";

  // A song that ends by jumping back keeps its total negative.
  orderStartNs[3] = -125'999'000'000;
  DrawSongInfo();
  // The sign is dropped and the fraction cut: 125.999 s becomes 125 s, or 2:05.
  EXPECT_EQ(Digits(0, 8, 284, 5), ";2<05");
}

TEST_F(StatusFields, SeqFieldSwitchesToThreeDigitsWithoutLeavingStaleDigits) {
  // The right-hand number is the last order's index, so 120 orders show as 119 and need three
  // digits.
  module.songLength = 120;
  DrawSongInfo();
  EXPECT_EQ(Digits(3, 7, 236, 7), "888:888");
  ShowPosition(105, 1);
  EXPECT_EQ(Digits(0, 7, 236, 7), "105:119");
  ShowPosition(7, 2);
  EXPECT_EQ(Digits(0, 7, 236, 7), ";;7:119") << "a jump back below 100";

  // With two digits the separator moves from column 10 to column 11 and the position from columns
  // 7-9 to 9-10, so columns 7 and 8 have to be blanked in both the lit and the unlit plane.
  module.songLength = 20;
  DrawSongInfo();
  ShowPosition(7, 3);
  EXPECT_EQ(Digits(0, 7, 236, 7), ";;;7:19");
  EXPECT_EQ(Digits(3, 7, 236, 2), ";;") << "no unlit hundreds either";
  EXPECT_EQ(Digits(3, 9, 236, 2), "88");

  // A damaged file's length beyond the order table, before the pre-scan has cut it.
  module.songLength = 200;
  DrawSongInfo();
  EXPECT_EQ(Digits(0, 11, 236, 3), "199");
}

TEST_F(StatusFields, PositionFieldsChangeOnlyWithTheRow) {
  module.songLength = 10;
  module.patternCount = 5;
  // Order 4 plays pattern 3, so the two fields show different numbers and cannot be mistaken for
  // each other.
  module.orderTable[4] = 3;
  DrawSongInfo();
  EXPECT_EQ(Digits(0, 12, 252, 2), ";4") << "pattern count - 1";
  ShowPosition(4, 17);
  EXPECT_EQ(Digits(0, 9, 236, 2), ";4");
  EXPECT_EQ(Digits(0, 9, 252, 2), ";3");
  EXPECT_EQ(Digits(0, 9, 268, 2), "17");
  // The row stays at 17, and the row alone decides whether the fields are redrawn, so order 5 does
  // not appear.
  sequencer.orderPosition = 5;
  UpdateSongPosition();
  EXPECT_EQ(Digits(0, 9, 236, 2), ";4") << "same row: nothing redrawn";
}

TEST_F(StatusFields, DeviceWithoutAShortNameLeavesTheBoxBlack) {
  // A device with a name comes first, so the devices after it have ink to erase; the box would
  // otherwise be black from the start.
  settings.playDevice = PcSpeaker;
  DrawDeviceName();
  int ink = 0;
  for (int y = 222; y <= 236; ++y) {
    for (int x = 16; x <= 112; ++x) ink += testing_support::PixelIndex(machine.vga(), x, y) == 4;
  }
  EXPECT_GT(ink, 20) << "\"PC Speaker\"";
  for (std::uint8_t device : {std::uint8_t{Adlib}, std::uint8_t{SbPlusLptDac}, std::uint8_t{200}}) {
    settings.playDevice = device;
    DrawDeviceName();
    EXPECT_EQ(testing_support::Area(machine.vga(), 16, 222, 112, 236), std::vector<int>(97 * 15, 0))
        << int{device};
  }
}

TEST_F(StatusFields, SampleLedsFollowThePlayingChannels) {
  // An LED counts as lit when its eight bytes in plane 0 equal the on glyph; a partly drawn one
  // counts as out.
  auto lit = [&](std::uint8_t s) {
    const LedPlace place = LedPosition(s);
    for (int r = 0; r < 8; ++r) {
      if (PlaneByte(0, place.column, place.row + r) != LedOnGlyph[r]) return false;
    }
    return true;
  };
  EXPECT_EQ(LedPosition(0).row, 530);
  EXPECT_EQ(LedPosition(17).column, 26);
  EXPECT_EQ(LedPosition(17).row, 547);

  playing = true;
  voices[0].sampleIndex = 3;
  voices[1].sampleIndex = 255;  // the row names no sample
  voices[2].sampleIndex = 20;
  voices[3].sampleIndex = 9;
  sequencer.voiceEnabled[3] = 0;
  UpdateSongPosition();
  EXPECT_TRUE(lit(3));
  EXPECT_TRUE(lit(20));
  EXPECT_FALSE(lit(9)) << "a switched-off channel lights nothing";

  // The row has not moved since the last call, yet the LED must go out: LEDs are refreshed at each
  // pass, unlike the position fields.
  voices[0].sampleIndex = 255;
  UpdateSongPosition();
  EXPECT_FALSE(lit(3)) << "out at the next pass";
  EXPECT_TRUE(lit(20));

  playing = false;
  UpdateSongPosition();
  EXPECT_FALSE(lit(20)) << "nothing stays lit once playback stops";
}

TEST_F(StatusFields, FrequencyFieldSwitchesColoursOnlyOnAChangeOfState) {
  // Forces the opposite state, so that the call below is a change and draws.
  statusPanel.freqRunningShown = false;
  ShowFreqRunning();
  EXPECT_EQ(Digits(1, 9, 204, 5), "88888");
  ShowFreqStill();
  EXPECT_FALSE(statusPanel.freqRunningShown);
  EXPECT_EQ(Digits(1, 9, 204, 5), ";;;;;");
  // Already still: nothing is drawn, so a digit scribbled into plane 1 stays.
  DrawLcdText(9, 204, "8", 0x02);
  ShowFreqStill();
  EXPECT_EQ(Digits(1, 9, 204, 5), "8;;;;");
  ShowFreqRunning();
  EXPECT_EQ(Digits(1, 9, 204, 5), "88888");
  EXPECT_FALSE(MouseIsHidden()) << "the cursor is shown again after each change";
}

TEST_F(StatusFields, StoredNamesEndAtTheFirstZeroOrAtTheirFullLength) {
  std::memcpy(module.title.data(), "TITLE\0JUNK", 10);
  const char fullName[] = "ABCDEFGHIJKLMNOPQRSTUV";  // 22 characters, no zero
  // Copies 22 bytes and leaves out the literal's zero, so the name has no end mark and its length
  // alone must stop the reading.
  std::memcpy(module.samples[17].name.data(), fullName, 22);
  DrawSongInfo();
  const auto title = testing_support::Area(machine.vga(), 72, 493, 400, 512);
  const auto sample = testing_support::Area(machine.vga(), 220, 2 * 17 + 513, 400, 2 * 17 + 521);
  // The expected picture is drawn by hand over the same place and compared with the areas saved
  // above; clearing first keeps the panel's own text from passing as the expected one.
  FillBox(72, 493, 400, 512, 4);
  SelectFont(kFontPanel);
  DrawText(72, 497, "TITLE", 10);
  FillBox(220, 2 * 17 + 513, 394, 2 * 17 + 521, 4);
  SelectFont(kFontRom8x8);
  DrawText(220, 2 * 17 + 513, fullName, 8);
  EXPECT_EQ(testing_support::Area(machine.vga(), 72, 493, 400, 512), title);
  EXPECT_EQ(testing_support::Area(machine.vga(), 220, 2 * 17 + 513, 400, 2 * 17 + 521), sample);
}

}  // namespace
