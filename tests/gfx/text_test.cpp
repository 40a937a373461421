/*
 * Draws text, digits, lamps and an editable field into an emulated VGA and checks the resulting
 * pixels against the font data itself. The fixture starts the graphics state, sets mode 0x12,
 * registers the panel font and scribbles over video memory, in that order. A drawing test takes a
 * snapshot, draws, then works out each pixel's colour from its position and its old colour; an
 * empty mismatch string means agreement. Editing tests queue their keys first, since EditText
 * takes its input from the emulated keyboard while it runs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/lcd.h"
#include "pc/chips/keyboard.h"
#include "pc/machine.h"
#include "pc/video/vga_pixels.h"

namespace {

// Rows compared and cleared by the tests. The lowest drawing is 16-row text at y 40, which ends at
// row 55.
constexpr int kRows = 80;

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    SetVideoMode(0x12);
    RegisterFont(kFontPanel, PanelFont.data());
    // Gives the comparisons old pixels to preserve, so painting a glyph's background counts as an
    // error.
    testing_support::Scribble(machine.vga());
  }
  pc::Machine machine;
  // Declared after the machine it refers to, so it is built second and destroyed first.
  pc::MachineBinding binding{machine};
  const pc::Vga& vga() { return machine.vga(); }
};

// Ink pixels of a panel font glyph, relative to its top-left corner.
std::set<std::pair<int, int>> PanelInk(std::uint8_t code) {
  std::set<std::pair<int, int>> ink;
  // One height byte comes first, then fixed-size records indexed by character code, each a width
  // byte followed by the rows.
  const std::uint8_t* record = PanelFont.data() + 1 + kGlyphRecordBytes * code;
  const int width = record[0];
  // Rows are padded to whole bytes: width 8 takes one byte, width 9 takes two.
  const int bytes = (width + 7) / 8;
  // A width above 16 needs more than two bytes a row; such a code is treated as having no ink and
  // its rows are not read.
  for (int r = 0; r < 14 && bytes <= 2; ++r) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t byte = record[1 + r * bytes + x / 8];
      // Ink is a 0 bit, with the highest bit leftmost: 0xE7 has ink at x 3 and 4 only.
      if (((byte >> (7 - x % 8)) & 1) == 0) ink.insert({x, r});
    }
  }
  return ink;
}

TEST(PanelFontData, HasTheWidthsInkAndLetterAOfThePanel) {
  // A small width does not promise ink: code 0 is 6 wide yet is missing from the inked set below.
  const int widths[256] = {
      6,   0,   144, 183, 0,   6,   0,   176, 0,   0,   48,  99,  0,   16,  0,   96,  0,   0,   48,
      48,  0,   6,   0,   0,   0,   0,   80,  5,   0,   16,  0,   0,   6,   2,   6,   8,   6,   11,
      7,   2,   3,   3,   6,   6,   3,   4,   2,   4,   6,   4,   6,   6,   6,   6,   6,   6,   6,
      6,   2,   3,   6,   6,   6,   6,   12,  8,   8,   7,   8,   7,   7,   8,   8,   2,   6,   8,
      7,   10,  8,   8,   8,   8,   9,   7,   8,   8,   8,   14,  9,   10,  9,   3,   4,   3,   5,
      8,   4,   6,   6,   6,   6,   6,   4,   6,   6,   2,   3,   6,   2,   10,  6,   6,   6,   6,
      4,   6,   4,   6,   8,   10,  8,   8,   6,   4,   2,   4,   7,   160, 6,   6,   6,   126, 163,
      6,   0,   198, 54,  201, 6,   4,   235, 4,   82,  138, 6,   30,  137, 0,   0,   6,   12,  6,
      3,   0,   14,  200, 6,   140, 184, 141, 6,   4,   6,   6,   6,   6,   3,   3,   6,   193, 10,
      11,  11,  2,   3,   10,  3,   8,   3,   201, 0,   6,   255, 6,   22,  0,   201, 137, 138, 234,
      126, 38,  250, 137, 0,   201, 208, 86,  0,   139, 124, 5,   1,   0,   255, 12,  210, 30,  247,
      94,  210, 87,  6,   238, 4,   78,  4,   247, 38,  70,  12,  255, 4,   196, 0,   62,  239, 5,
      128, 216, 137, 70,  0,   4,   8,   126, 124, 86,  70,  252, 6,   6,   139, 15,  209, 255, 6,
      71,  3,   2,   2,   70,  3,   4,   4,   232};
  std::set<int> inked;
  // The tilde is drawn, at the width of its neighbours: DOS short names carry it (GAMEMU~1).
  for (int c = 0x21; c <= 0x7E; ++c) inked.insert(c);
  for (int c : {0x15, 0x80, 0x81, 0x82, 0x85, 0x8A, 0x8B, 0x8D, 0x90, 0x95, 0x97, 0x9C, 0xA0,
                0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xAA, 0xAB, 0xAC, 0xAD, 0xB5,
                0xB7, 0xD4, 0xD6, 0xD8, 0xDE, 0xF1, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE}) {
    inked.insert(c);
  }
  EXPECT_EQ(PanelFont[0], 14);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(PanelFont[1 + kGlyphRecordBytes * c], widths[c]) << "code " << c;
    // Compares both ways, so a code that gains ink fails just as one that loses it does.
    EXPECT_EQ(!PanelInk(static_cast<std::uint8_t>(c)).empty(), inked.count(c) == 1) << "code " << c;
  }
  // 'A' is 8 wide, so its 14 rows take 14 bytes. The other 14 elements are zero by initialisation,
  // which also pins the bytes of the record behind the last row.
  const std::uint8_t letterA[28] = {0xFF, 0xE7, 0xE7, 0xC3, 0xC3, 0xDB, 0x99,
                                    0x99, 0x81, 0x3C, 0x3C, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 28; ++i)
    EXPECT_EQ(PanelFont[1 + kGlyphRecordBytes * 'A' + 1 + i], letterA[i]);
}

TEST_F(Text, TextWidthByFont) {
  SelectFont(kFontPanel);
  EXPECT_EQ(graphicsState.fontHeight, 14);
  // Each panel glyph advances by its width plus one: 8 + 1 for 'A' and 14 + 1 for 'W' make 24, so
  // the gap after the last glyph counts.
  EXPECT_EQ(TextWidth("AW"), 24);
  EXPECT_EQ(TextWidth(""), 0);
  SelectFont(kFontRom8x16);
  EXPECT_EQ(graphicsState.fontHeight, 16);
  // ROM characters are 8 pixels each with no gap added, hence 2 * 8.
  EXPECT_EQ(TextWidth("AW"), 16);
  SelectFont(kFontRom8x8);
  EXPECT_EQ(graphicsState.fontHeight, 8);
}

TEST_F(Text, RomSlotsCannotBeRegisteredAndAnEmptyFontDrawsNothing) {
  const std::uint8_t other[1] = {14};
  RegisterFont(kFontRom8x14, other);
  // The pointer must not reach the table: the array holds a height byte and no glyph records.
  EXPECT_EQ(graphicsState.fontTable[kFontRom8x14], nullptr);
  const testing_support::PlaneSnapshot before(vga());
  // SetUp registers a font for the panel slot only, so DrawText has to cope with a selected slot
  // that has no glyphs.
  SelectFont(0);
  DrawText(10, 10, "Hello", 9);
  EXPECT_TRUE(before.SameAs(vga()));
}

TEST_F(Text, ProportionalGlyphPaintsOnlyItsInkAcrossByteColumns) {
  SelectFont(kFontPanel);
  // The 'i' is 2 pixels wide: x = 7 puts it on both sides of a byte boundary, 0 at the start of a
  // byte, and 13 inside one.
  for (int x : {7, 0, 13}) {
    // Removes the glyph of the previous round before the new snapshot is taken.
    testing_support::Scribble(machine.vga());
    const testing_support::PlaneSnapshot before(vga());
    DrawText(x, 20, "i", 9);
    const auto ink = PanelInk('i');
    EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                          [&](int px, int py, int old) {
                                            // Positions left of or above the glyph give negative
                                            // pairs, which are never in the set, so they keep
                                            // their old colour.
                                            return ink.count({px - x, py - 20}) ? 9 : old;
                                          }),
              "")
        << "x = " << x;
  }
  // A whole word advances by width + 1 per glyph.
  testing_support::Scribble(machine.vga());
  const testing_support::PlaneSnapshot before(vga());
  DrawText(3, 30, "AW", 1);
  const auto a = PanelInk('A');
  const auto w = PanelInk('W');
  EXPECT_EQ(testing_support::Mismatches(
                vga(), before, kRows,
                [&](int px, int py, int old) {
                  // 'W' starts at 3 + 8 + 1 = 12, after the width of 'A' and its gap.
                  return a.count({px - 3, py - 30}) || w.count({px - 12, py - 30}) ? 1 : old;
                }),
            "");
}

TEST_F(Text, EightPixelTextKeepsThePixelsBetweenItsStrokes) {
  SelectFont(kFontRom8x16);
  // Sixteen bytes a character, one per row. Here a set bit is ink, the opposite of the panel font.
  const std::uint8_t* font = RomFont(6, 256 * 16);
  const testing_support::PlaneSnapshot before(vga());
  DrawText(3, 40, "AB", 12);
  EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                        [&](int x, int y, int old) {
                                          const int column = x - 3;
                                          if (column < 0 || column >= 16 || y < 40 || y >= 56)
                                            return old;
                                          // Pixel (11, 45) is column 8, so it falls in 'B', row 5,
                                          // and is decided by the highest bit of font[66 * 16 +
                                          // 5].
                                          const std::uint8_t row =
                                              font["AB"[column / 8] * 16 + (y - 40)];
                                          return (row >> (7 - column % 8)) & 1 ? 12 : old;
                                        }),
            "");
}

TEST_F(Text, FormatTwoDigits) {
  // A value below 10 gets ';' in the tens place, a character that LcdFont has a glyph for at index
  // 11. Values above 99 keep their three digits.
  EXPECT_EQ(FormatTwoDigits(7), ShortString(";7"));
  EXPECT_EQ(FormatTwoDigits(0), ShortString(";0"));
  EXPECT_EQ(FormatTwoDigits(42), ShortString("42"));
  EXPECT_EQ(FormatTwoDigits(255), ShortString("255"));
}

TEST_F(Text, LcdDigitsGoIntoTheChosenPlanesOnly) {
  // Planes outside the chosen ones must read as 0, because the expected values are built from
  // planes 3 and 0 alone.
  FillBox(0, 0, 639, kRows - 1, 0);
  DrawLcdText(2, 10, "88<88", 8);
  // Drawn over the first text without erasing it: a pixel set in both glyphs becomes 8 | 1 = 9.
  // This string has two characters, so the last three cells keep the first pass only.
  DrawLcdText(2, 10, FormatTwoDigits(7), 1);
  for (int i = 0; i < 5; ++i) {
    const char shown = i == 0 ? ';' : i == 1 ? '7' : 0;
    for (int r = 0; r < 16; ++r) {
      for (int b = 0; b < 8; ++b) {
        // Glyphs are indexed from '0', so '<' is entry 12. The x given to DrawLcdText counts
        // bytes: column 2 begins at pixel 16.
        const bool unlit = (LcdFont["88<88"[i] - '0'][r] >> (7 - b)) & 1;
        const bool lit = shown != 0 && ((LcdFont[shown - '0'][r] >> (7 - b)) & 1);
        const int want = (unlit ? 8 : 0) | (lit ? 1 : 0);
        ASSERT_EQ(testing_support::PixelIndex(vga(), 8 * (2 + i) + b, 10 + r), want)
            << "character " << i << " row " << r << " pixel " << b;
      }
    }
  }
}

TEST_F(Text, LedsRewritePlaneZeroOnly) {
  const testing_support::PlaneSnapshot before(vga());
  DrawLedOn(5, 30);
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      const int old = before.PixelIndex(40 + b, 30 + r);
      // The glyph bit replaces bit 0 of the old colour, whether set or clear, and the other three
      // planes stay. Byte column 5 is pixel 40.
      EXPECT_EQ(testing_support::PixelIndex(vga(), 40 + b, 30 + r),
                (old & ~1) | ((LedOnGlyph[r] >> (7 - b)) & 1));
    }
  }
  DrawLedOff(5, 30);
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(testing_support::PixelIndex(vga(), 40 + b, 33) & 1, (LedOffGlyph[3] >> (7 - b)) & 1);
  }
}

// Keys as the keyboard delivers them: characters, and extended keys as 0 with a scan code.
struct Key {
  std::uint8_t character;
  std::uint8_t scan;
};
constexpr Key kEnterKey{13, pc::scan::kEnter};
constexpr Key kEscKey{27, pc::scan::kEsc};
constexpr Key kBackspaceKey{8, pc::scan::kBackspace};
constexpr Key Extended(std::uint8_t scan) {
  return Key{0, scan};
}
constexpr Key Typed(char c) {
  // The scan code is the same for each character typed this way, so results depend on the
  // character byte alone.
  return Key{static_cast<std::uint8_t>(c), 0x10};
}

TEST_F(Text, ReadExtendedKeyJoinsTheZeroAndItsScanCode) {
  machine.keyboard().Push(0, pc::scan::kLeft);
  machine.keyboard().Push(8, pc::scan::kBackspace);
  machine.keyboard().Push('S', 0x1F);
  // Takes both halves of the key in one call: the 0 only marks it as extended, and the scan code
  // becomes its code.
  const ExtendedKey left = ReadExtendedKey();
  EXPECT_TRUE(left.extended);
  EXPECT_EQ(left.code, pc::scan::kLeft);
  const ExtendedKey backspace = ReadExtendedKey();  // a key waits behind it, yet it stays itself
  EXPECT_FALSE(backspace.extended);
  EXPECT_EQ(backspace.code, 8);
  EXPECT_EQ(ReadExtendedKey().code, 'S');
}

TEST_F(Text, EditTextKeys) {
  struct Case {
    const char* name;
    // In pixels from the left edge of the text. 'a' takes 6 + 1, so 'b' starts at 7, and offset 8
    // puts the caret in front of 'b'.
    int startOffset;
    // Has to end with Enter, the key that finishes the edit and keeps the text.
    std::vector<Key> keys;
    const char* result;
  };
  // Each edit starts in insert mode: the last case follows two that switched to overwriting, and
  // its 'x' still pushes 'c' along.
  const Case cases[] = {
      {"offset beyond the text puts the caret at the end", 1000, {Typed('x'), kEnterKey}, "abcx"},
      {"offset inside the second character", 8, {Typed('x'), kEnterKey}, "axbc"},
      {"Home", 1000, {Extended(pc::scan::kHome), Typed('x'), kEnterKey}, "xabc"},
      {"Left at 0 stays", 0, {Extended(pc::scan::kLeft), Typed('x'), kEnterKey}, "xabc"},
      {"Right at the end stays", 1000, {Extended(pc::scan::kRight), Typed('x'), kEnterKey}, "abcx"},
      {"Backspace at 0 changes nothing", 0, {kBackspaceKey, kEnterKey}, "abc"},
      {"Delete at the end changes nothing", 1000, {Extended(pc::scan::kDelete), kEnterKey}, "abc"},
      {"Backspace at the end", 1000, {kBackspaceKey, kEnterKey}, "ab"},
      {"Delete at the start", 0, {Extended(pc::scan::kDelete), kEnterKey}, "bc"},
      {"Insert switches to overwrite",
       0,
       {Extended(pc::scan::kInsert), Typed('W'), kEnterKey},
       "Wbc"},
      {"overwrite at the end appends",
       1000,
       {Extended(pc::scan::kInsert), Typed('W'), kEnterKey},
       "abcW"},
      {"End then Left",
       0,
       {Extended(pc::scan::kEnd), Extended(pc::scan::kLeft), Typed('x'), kEnterKey},
       "abxc"},
  };
  for (const Case& c : cases) {
    SelectFont(kFontPanel);
    FillBox(0, 0, 639, kRows - 1, 4);
    for (const Key& key : c.keys) machine.keyboard().Push(key.character, key.scan);
    ShortString text("abc");
    // Needed for each case, because EditText leaves the offset at 0.
    graphicsState.editStartOffset = static_cast<std::int16_t>(c.startOffset);
    EditText(10, 20, text, 0);
    EXPECT_EQ(text, ShortString(c.result)) << c.name;
    EXPECT_FALSE(graphicsState.editCancelled) << c.name;
    EXPECT_EQ(graphicsState.editStartOffset, 0);
    // The field shows exactly the result, caret gone.
    const testing_support::PlaneSnapshot edited(vga());
    FillBox(0, 0, 639, kRows - 1, 4);
    // Redrawing the result on a fresh background gives the reference picture; a leftover caret or
    // stale glyph would differ from it.
    DrawText(10, 20, text, 0);
    EXPECT_TRUE(edited.SameAs(vga())) << c.name;
  }
}

TEST_F(Text, EscapeClearsTheFieldAndGivesTheTextBack) {
  SelectFont(kFontPanel);
  FillBox(0, 0, 639, kRows - 1, 4);
  const testing_support::PlaneSnapshot blank(vga());
  // Set to something recognisable, so the check below shows that the caller's write mode survives
  // the edit.
  SetWriteOp(kWriteOr);
  for (const Key& key : {Typed('x'), Typed('y'), kEscKey})
    machine.keyboard().Push(key.character, key.scan);
  ShortString text("abc");
  EditText(10, 20, text, 0);
  // The characters typed before Esc are dropped along with the edit.
  EXPECT_EQ(text, ShortString("abc"));
  EXPECT_TRUE(graphicsState.editCancelled);
  EXPECT_EQ(graphicsState.writeOp, kWriteOr);
  EXPECT_TRUE(blank.SameAs(vga()));
}

TEST_F(Text, TypingUpToTheMaximumWidthIsRefused) {
  SelectFont(kFontPanel);
  FillBox(0, 0, 639, kRows - 1, 4);
  // "abc" is 21 pixels; a fourth 'a' would make 28.
  for (const auto& [limit, result] : {std::pair{28, "abc"}, std::pair{29, "abca"}}) {
    graphicsState.editMaxWidth = static_cast<std::int16_t>(limit);
    machine.keyboard().Push('a', 0x1E);
    machine.keyboard().Push(13, pc::scan::kEnter);
    ShortString text("abc");
    graphicsState.editStartOffset = 1000;
    EditText(10, 20, text, 0);
    EXPECT_EQ(text, ShortString(result)) << "limit " << limit;
  }
}

}  // namespace
