/*
 * Drives a bare Vga through its ports and memory window, then checks the planes, palettes and
 * status bits that result. The fixture sets mode 12h before each of its tests, so they start from
 * that mode's registers and zeroed planes and program only what they depend on. Plane contents are
 * planted and read back directly, which leaves the latches as the last ReadMemory loaded them. The
 * final test uses a whole Machine instead, because it reads the BIOS data area and the ROM glyphs
 * through memory.
 */
#include "pc/video/vga.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/program_types.h"
#include "pc/video/vga_pixels.h"

namespace pc {
namespace {

// A card on its own bus, driven through its ports.
class Card : public ::testing::Test {
 protected:
  void Out(std::uint16_t port, std::uint8_t value) { ports.Write(port, value, clock.Now()); }
  std::uint8_t In(std::uint16_t port) { return ports.Read(port, clock.Now()); }
  void Graphics(std::uint8_t index, std::uint8_t value) {
    Out(0x3CE, index);
    Out(0x3CF, value);
  }
  // Bit p of the mask enables plane p, so 0x0A lets writes reach planes 1 and 3.
  void MapMask(std::uint8_t planes) {
    Out(0x3C4, 2);
    Out(0x3C5, planes);
  }
  // Bypasses the map mask, bit mask and latches. A test that needs these bytes in the latches must
  // call ReadMemory on the offset afterwards.
  void SetPlanes(std::uint16_t offset, std::uint8_t p0, std::uint8_t p1, std::uint8_t p2,
                 std::uint8_t p3) {
    const std::uint8_t values[4] = {p0, p1, p2, p3};
    for (int p = 0; p < 4; ++p) vga.planes().Plane(p)[offset] = values[p];
  }
  std::uint8_t Plane(int p, std::uint16_t offset) { return vga.planes().Plane(p)[offset]; }

  // Members are constructed in declaration order, so the bus, clock and memory must stay above the
  // card that is built from them.
  PortBus ports;
  Clock clock;
  Memory memory;
  Vga vga{ports, clock, memory};
  void SetUp() override { vga.BiosSetMode(0x12); }
};

// For each plane, the set/reset bit (where enabled) or the rotated data byte is combined with the
// latch, and the bit mask then picks between that result and the latch. In the F0 case, plane 2
// has set/reset 1 and old value 55: the high nibble becomes F and the low nibble stays 5, giving
// F5.
TEST_F(Card, WriteModeZeroCombinesSetResetWithTheLatchesUnderTheBitMask) {
  struct Case {
    std::uint8_t function;  // data rotate register
    std::uint8_t enable, setReset, bitMask, data;
    std::uint8_t expected[4];
  };
  // Old planes: 0F 33 55 FF.
  const Case cases[] = {
      {0x00, 0x0F, 0x05, 0xFF, 0x00, {0xFF, 0x00, 0xFF, 0x00}},  // replace with colour 5
      {0x00, 0x0F, 0x05, 0xF0, 0x00, {0xFF, 0x03, 0xF5, 0x0F}},  // only the masked pixels
      {0x08, 0x0F, 0x05, 0xFF, 0x00, {0x0F, 0x00, 0x55, 0x00}},  // AND
      {0x10, 0x0F, 0x05, 0xFF, 0x00, {0xFF, 0x33, 0xFF, 0xFF}},  // OR
      {0x18, 0x0F, 0x05, 0xFF, 0x00, {0xF0, 0x33, 0xAA, 0xFF}},  // XOR
      {0x00, 0x00, 0x05, 0xFF, 0x81, {0x81, 0x81, 0x81, 0x81}},  // CPU data without set/reset
      {0x02, 0x00, 0x00, 0xFF, 0x81, {0x60, 0x60, 0x60, 0x60}},  // rotated right by 2
  };
  for (const Case& c : cases) {
    // Planted again for each case, since the previous one overwrote this offset.
    SetPlanes(100, 0x0F, 0x33, 0x55, 0xFF);
    Graphics(5, 0x00);
    Graphics(3, c.function);
    Graphics(1, c.enable);
    Graphics(0, c.setReset);
    Graphics(8, c.bitMask);
    // Loads the latches with the old planes; without it the logic functions and the bit mask would
    // work on whatever an earlier read left there.
    vga.ReadMemory(100);
    vga.WriteMemory(100, c.data);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Plane(p, 100), c.expected[p]) << "plane " << p;
  }
}

// Bit p of the data byte supplies plane p: 0x09 means ones for planes 0 and 3, zeros for 1 and 2.
// The mask 0x80 limits this to the leftmost pixel, so plane 1 goes from FF to 7F and plane 0 from
// 00 to 80.
TEST_F(Card, WriteModeTwoTakesTheColourFromTheData) {
  SetPlanes(7, 0x00, 0xFF, 0x00, 0xFF);
  Graphics(5, 0x02);
  Graphics(8, 0x80);
  vga.ReadMemory(7);
  vga.WriteMemory(7, 0x09);
  EXPECT_EQ(Plane(0, 7), 0x80);
  EXPECT_EQ(Plane(1, 7), 0x7F);
  EXPECT_EQ(Plane(2, 7), 0x00);
  EXPECT_EQ(Plane(3, 7), 0xFF);
}

TEST_F(Card, EveryReadLoadsTheLatchesWhichAZeroMaskWritesBack) {
  SetPlanes(10, 1, 2, 3, 4);
  SetPlanes(20, 9, 9, 9, 9);
  // Selects which plane the read returns; the latches of all four planes are loaded regardless.
  Graphics(4, 2);
  EXPECT_EQ(vga.ReadMemory(10), 3);  // read map select
  Graphics(8, 0x00);                 // nothing from the CPU: the latches are written
  vga.WriteMemory(20, 0xFF);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Plane(p, 20), p + 1);
}

TEST_F(Card, MapMaskChoosesThePlanesWritten) {
  Graphics(8, 0xFF);
  MapMask(0x0A);
  vga.WriteMemory(5, 0xC3);
  EXPECT_EQ(Plane(0, 5), 0);
  EXPECT_EQ(Plane(1, 5), 0xC3);
  EXPECT_EQ(Plane(2, 5), 0);
  EXPECT_EQ(Plane(3, 5), 0xC3);
}

// The index advances after every third component, so nine bytes from entry 254 fill 254, 255 and
// 0. Just the low six bits are kept: 0xFF is stored as 63.
TEST_F(Card, DacTakesSixBitComponentsAndMovesOnByItself) {
  Out(0x3C8, 254);
  for (std::uint8_t v : {1, 2, 3, 0xFF, 5, 6, 7, 8, 9}) Out(0x3C9, v);
  EXPECT_EQ(vga.dac().Entry(254), (DacColour{1, 2, 3}));
  EXPECT_EQ(vga.dac().Entry(255), (DacColour{63, 5, 6}));
  EXPECT_EQ(vga.dac().Entry(0), (DacColour{7, 8, 9}));  // the index wraps
  Out(0x3C7, 255);
  EXPECT_EQ(In(0x3C7), 3);
  EXPECT_EQ(In(0x3C9), 63);
  EXPECT_EQ(In(0x3C9), 5);
  EXPECT_EQ(In(0x3C9), 6);
  EXPECT_EQ(In(0x3C9), 7);
}

// Port 3C0h takes index and data in turn. Bit 5 of an index byte is the palette address source, so
// 0x26 selects register 6 with the display on, while 0x11 selects the overscan register and blanks
// the screen.
TEST_F(Card, AttributeFlipFlopAndPaletteAddressSource) {
  In(0x3DA);
  Out(0x3C0, 0x05);  // index 5, palette address source clear: blank
  EXPECT_FALSE(vga.attribute().DisplayEnabled());
  Out(0x3C0, 0x2A);
  EXPECT_EQ(vga.attribute().Register(5), 0x2A);
  Out(0x3C0, 0x26);  // the next write is an index again
  EXPECT_TRUE(vga.attribute().DisplayEnabled());
  Out(0x3C0, 0x11);  // a data write to register 6
  EXPECT_EQ(vga.attribute().Register(6), 0x11);
  In(0x3DA);  // a read of input status 1 resets the flip-flop to the index
  Out(0x3C0, 0x11);
  Out(0x3C0, 0x07);
  EXPECT_EQ(vga.attribute().Register(0x11), 0x07);
  EXPECT_FALSE(vga.attribute().DisplayEnabled());
  // Must also turn the display back on, which the index write of 0x11 above left blanked.
  vga.BiosSetOverscan(4);
  EXPECT_TRUE(vga.attribute().DisplayEnabled());
  EXPECT_EQ(vga.attribute().Register(0x11), 4);
}

TEST_F(Card, RetraceAndBlankingFollowTheClockAtTheModesRate) {
  struct Case {
    std::uint8_t mode;
    int hz, totalLines, retraceStart, retraceLines, displayLines;
  };
  for (const Case& c : {Case{0x12, 60, 525, 490, 2, 480}, Case{0x13, 70, 449, 412, 2, 400},
                        Case{0x03, 70, 449, 412, 2, 400}}) {
    vga.BiosSetMode(c.mode);
    auto status = [&](double line, int frame) {
      const TimeNs t = static_cast<TimeNs>((frame + line / c.totalLines) * kNsPerSecond / c.hz);
      return vga.crtc().InputStatus1(t);
    };
    // Frame 59 would expose a small error in the frame period that is still invisible in frames 0
    // and 1.
    for (int frame : {0, 1, 59}) {
      EXPECT_EQ(status(10.1, frame) & 0x09, 0) << "mode " << int(c.mode);
      EXPECT_EQ(status(c.retraceStart - 0.5, frame) & 0x08, 0);
      EXPECT_EQ(status(c.retraceStart + 0.5, frame) & 0x09, 0x09);
      EXPECT_EQ(status(c.retraceStart + c.retraceLines - 0.5, frame) & 0x08, 0x08);
      EXPECT_EQ(status(c.retraceStart + c.retraceLines + 0.5, frame) & 0x08, 0);
      EXPECT_EQ(status(c.displayLines + 0.5, frame) & 0x01, 0x01);  // vertical blanking
      EXPECT_EQ(status(100.9, frame) & 0x01, 0x01);                 // horizontal blanking
    }
  }
}

TEST_F(Card, ModeSetLoadsTheDefaultPalettesAndClearsMemory) {
  SetPlanes(0, 0xFF, 0xFF, 0xFF, 0xFF);
  // The mode is already 12h, so this also shows that setting the same mode again clears the
  // planes.
  vga.BiosSetMode(0x12);
  EXPECT_EQ(Plane(2, 0), 0);
  EXPECT_EQ(vga.DisplayKind(), Vga::Kind::kPlanar);
  // Planar colours reach the DAC through the attribute registers, so colour 6 shows DAC entry 14h;
  // in mode 13h below, the pixel byte is the DAC index itself.
  EXPECT_EQ(vga.attribute().Register(6), 0x14);
  EXPECT_EQ(vga.dac().Entry(vga.attribute().DacIndex(6)), (DacColour{42, 21, 0}));  // brown
  EXPECT_EQ(vga.dac().Entry(vga.attribute().DacIndex(9)), (DacColour{21, 21, 63}));
  vga.BiosSetMode(0x13);
  EXPECT_EQ(vga.DisplayKind(), Vga::Kind::kChained);
  EXPECT_EQ(vga.dac().Entry(6), (DacColour{42, 21, 0}));
  EXPECT_EQ(vga.dac().Entry(17), (DacColour{5, 5, 5}));
  EXPECT_EQ(vga.dac().Entry(32), (DacColour{0, 0, 63}));
  EXPECT_EQ(vga.dac().Entry(35), (DacColour{47, 0, 63}));
  EXPECT_EQ(vga.dac().Entry(44), (DacColour{63, 63, 0}));
  EXPECT_EQ(vga.dac().Entry(131), (DacColour{24, 14, 28}));
  EXPECT_EQ(vga.dac().Entry(227), (DacColour{15, 11, 16}));
  EXPECT_EQ(vga.dac().Entry(250), (DacColour{0, 0, 0}));
  vga.BiosSetMode(0x03);
  EXPECT_EQ(vga.DisplayKind(), Vga::Kind::kText);
}

TEST(VideoBiosOfTheMachine, ModeColumnsAndFonts) {
  Machine machine;
  machine.video().SetMode(0x12);
  EXPECT_EQ(machine.memory().Read8(bda::kVideoMode), 0x12);
  EXPECT_EQ(machine.memory().Read16(bda::kColumns), 80);
  EXPECT_EQ(machine.vga().DisplayKind(), Vga::Kind::kPlanar);

  struct Font {
    std::uint8_t selector;
    int height;
  };
  for (const Font& f : {Font{3, 8}, Font{2, 14}, Font{6, 16}}) {
    const FarPtr at = machine.video().GetFontInfo(f.selector).glyphs;
    EXPECT_EQ(at.segment, 0xC000);
    // A glyph is f.height consecutive bytes, one per row from the top.
    auto row = [&](int code, int r) {
      return machine.memory().Read8(at.Linear() + code * f.height + r);
    };
    // Counts the inked pixels in one column; column 0 is the leftmost, held in bit 7.
    auto ink = [&](int code, int column) {
      int n = 0;
      for (int r = 0; r < f.height; ++r) n += (row(code, r) >> (7 - column)) & 1;
      return n;
    };
    for (int r = 0; r < f.height; ++r) {
      EXPECT_EQ(row(0, r), 0) << "code 0 is blank";
      EXPECT_EQ(row(' ', r), 0);
      EXPECT_EQ(row(0xDB, r), 0xFF) << "full block";
      EXPECT_EQ(row(0xB3, r) & 0x18, 0x18) << "vertical line, height " << f.height;
    }
    // Triangles point right (10h) and left (11h); arrows up (18h) and down (19h).
    EXPECT_GT(ink(0x10, 0), ink(0x10, 6));
    EXPECT_GT(ink(0x11, 6), ink(0x11, 0));
    // An arrow's widest row (its head) lies in the upper or lower half of its ink.
    auto headBelowMiddle = [&](int code) {
      int first = -1, last = -1, widest = 0, widestRow = 0;
      for (int r = 0; r < f.height; ++r) {
        const int width = __builtin_popcount(row(code, r));
        // Blank rows are skipped so that first and last bound the ink, not the character cell.
        if (width == 0) continue;
        if (first < 0) first = r;
        last = r;
        // The strict comparison keeps the topmost of equally wide rows.
        if (width > widest) widest = width, widestRow = r;
      }
      // Compares the head with the middle of the ink without dividing: with ink in rows 2 to 11
      // and the head at row 4, 8 > 13 is false, so the head is in the upper half.
      return 2 * widestRow > first + last;
    };
    EXPECT_FALSE(headBelowMiddle(0x18)) << "height " << f.height;
    EXPECT_TRUE(headBelowMiddle(0x19)) << "height " << f.height;
    EXPECT_NE(ink('A', 1) + ink('A', 5), 0);
  }
}

}  // namespace
}  // namespace pc
