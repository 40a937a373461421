// The full-screen picture: its record read from the program file, drawn in mode 13h with a black
// palette, refused whole when any part of the file fails, and its colour groups pulsing with
// the band levels on the DAC read back from the card.
#include "visuals/picture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "support/program_file.h"
#include "support/test_machine.h"
#include "visuals/display_pass.h"
#include "visuals/rle.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"

namespace {

using testing_support::ProgramFixtureBytes;
using testing_support::TestMachine;
using testing_support::TrailerOffset;

// Keep has no context argument, so its target lives at namespace scope. ReadRecord must size it to
// kPicturePixels before each decode, because operator[] checks no bounds.
std::vector<std::uint8_t> decoded;
void Keep(std::uint16_t offset, std::uint8_t value) {
  decoded[offset] = value;
}

// The picture record of a program file, decoded into plain memory.
struct Record {
  std::vector<std::uint8_t> palette;
  std::uint16_t length = 0;
  std::uint32_t covered = 0;
  std::vector<std::uint8_t> pixels;
};
// The record is 768 palette bytes (256 colours of three components), a 16-bit length with its low
// byte first, then that many bytes of packets from offset 770.
Record ReadRecord(const std::vector<std::uint8_t>& file) {
  const std::uint32_t at = TrailerOffset(file, 1);
  Record record;
  record.palette.assign(file.begin() + at, file.begin() + at + 768);
  record.length = static_cast<std::uint16_t>(file[at + 768] | file[at + 769] << 8);
  decoded.assign(kPicturePixels, 0);
  // With false as the last argument runs of 0 are written like other runs, so covered and the
  // pixels describe the same whole screen.
  record.covered = DecodeRle(file.data() + at + 770, record.length, Keep, false);
  record.pixels = decoded;
  return record;
}

// A pixel of mode 13h: four pixels a 32-bit word, one in each plane.
int Pixel13(const pc::Vga& vga, std::uint32_t offset) {
  // The low two bits choose the plane and the rest stay unshifted as the address in it: offset 5
  // is plane 1, address 4.
  return vga.planes().Plane(static_cast<int>(offset & 3))[offset & 0xFFFC];
}

class PictureRecord : public ::testing::Test {
 protected:
  // The base name has no extension, while the tests that swap the file write ONDASCOP.EXE under
  // the machine's root.
  void SetUp() override {
    t_.SetProgram({});
    programBase = "C:\\ONDASCOP";
  }
  TestMachine t_;
};

TEST_F(PictureRecord, TheBuiltPictureFillsTheScreenWithItsThreeColourGroups) {
  const std::vector<std::uint8_t> file = ProgramFixtureBytes();
  const Record record = ReadRecord(file);
  EXPECT_EQ(record.covered, kPicturePixels);
  EXPECT_EQ(TrailerOffset(file, 1) + 770u + record.length, file.size() - 8)
      << "the packets end where the trailer begins";
  std::set<int> colours(record.pixels.begin(), record.pixels.end());
  // The set is sorted, so its last element is the highest colour used. A pixel above 209 would
  // stay dark, since the pulse leaves 210..255 black.
  EXPECT_LE(*colours.rbegin(), 209);
  for (const auto& [first, last] : {std::pair{1, 57}, {58, 119}, {120, 209}}) {
    const auto inGroup = std::count_if(record.pixels.begin(), record.pixels.end(),
                                       [&](int c) { return c >= first && c <= last; });
    EXPECT_GT(inGroup, 3000) << "a group of its own on the screen: " << first;
  }
  // A DAC component has six bits, hence 63 as the ceiling.
  for (std::uint8_t component : record.palette) EXPECT_LE(component, 63);
}

TEST_F(PictureRecord, LoadPictureDrawsItInMode13hWithEveryColourBlack) {
  // Starting from another mode makes the later check for 13h show that LoadPicture sets the mode
  // itself.
  SetVideoMode(0x12);
  ASSERT_TRUE(LoadPicture());
  const pc::Vga& vga = t_.machine().vga();
  EXPECT_EQ(t_.machine().video().Mode(), 0x13);
  for (int entry = 0; entry < 256; ++entry) {
    EXPECT_EQ(vga.dac().Entry(entry), (pc::DacColour{0, 0, 0})) << entry;
  }
  const Record record = ReadRecord(ProgramFixtureBytes());
  // Mismatches are counted so that a failure prints one number, not up to 64,000 lines.
  int wrong = 0;
  for (std::uint32_t i = 0; i < kPicturePixels; ++i) wrong += Pixel13(vga, i) != record.pixels[i];
  EXPECT_EQ(wrong, 0);
  // The screen is black, but the stored colours must be kept here, because PulsePalette derives
  // each DAC entry from them.
  EXPECT_EQ(std::vector<std::uint8_t>(picturePalette.begin(), picturePalette.end()),
            record.palette);
  EXPECT_EQ(t_.machine().dos().memory().Used(), 0u) << "the packed pixels are given back";
}

TEST_F(PictureRecord, AnyFailingPartOfTheFileRefusesThePicture) {
  const std::vector<std::uint8_t> good = ProgramFixtureBytes();
  const std::uint32_t picture = TrailerOffset(good, 1);
  // The picture's offset is the last four bytes of the file, low byte first: 00012345h is stored
  // as 45h 23h 01h 00h.
  auto withPictureOffset = [&good](std::uint32_t offset) {
    std::vector<std::uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i)
      bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(offset >> 8 * i);
    return bytes;
  };
  // The record cut after its palette and length: the packets run into the trailer's end.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + picture + 800);
  // The 800 bytes kept are the palette, the length and 30 bytes of packets. With the 8-byte
  // trailer put back the offset still finds the record, but its length counts more bytes than are
  // left.
  cut.insert(cut.end(), good.end() - 8, good.end());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    bool present;
  };
  const Case cases[] = {
      {"no program file", {}, false},
      {"a file shorter than the trailer", {1, 2, 3}, true},
      {"the offset past the file", withPictureOffset(static_cast<std::uint32_t>(good.size())),
       true},
      {"the offset far beyond", withPictureOffset(0xFFFFFFF0u), true},
      {"the offset inside the trailer",
       withPictureOffset(static_cast<std::uint32_t>(good.size() - 6)), true},
      {"a record cut short", cut, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file first keeps one case's file from serving the next; removing a file that is
    // not there is no error.
    std::filesystem::remove(t_.root().path() / "ONDASCOP.EXE");
    if (c.present) t_.root().Write("ONDASCOP.EXE", c.file);
    EXPECT_FALSE(LoadPicture());
    // A refusal must also give back whatever was allocated before the failure.
    EXPECT_EQ(t_.machine().dos().memory().Used(), 0u);
  }

  // No room for the packed pixels.
  t_.root().Write("ONDASCOP.EXE", good);
  // This leaves about 1000 bytes of the largest block, too few for the packed pixels. The same
  // file loads once the block is freed, so only memory was lacking.
  void* hog = PoolAllocate(PoolLargestFree() - 1000);
  ASSERT_NE(hog, nullptr);
  EXPECT_FALSE(LoadPicture());
  PoolFree(hog);
  EXPECT_TRUE(LoadPicture());
}

TEST_F(PictureRecord, ThePulseDarkensEachGroupByItsBandsDistanceFromFull) {
  // Colour c starts at byte 3c, so odd colours are stored as 50, 20, 50 and even ones as 20, 50,
  // 20.
  for (std::size_t i = 0; i < picturePalette.size(); ++i) picturePalette[i] = i % 2 ? 50 : 20;
  // This gain is one half in 16-bit fixed point and cancels the doubling, so a band's level equals
  // its bar target up to the limit of 63.
  settings.lightGain = {32768, 32768, 32768};
  spectrum.barTarget.fill(0);
  spectrum.barTarget[1] = 40;   // low: 2 · 40 · 32768 >> 16 = 40
  spectrum.barTarget[41] = 63;  // high: limited to 63
  lights.bandLevel = {0, 0, 0};
  decayStep = 0;
  PulsePalette(PictureBandLimits(1), false);
  EXPECT_EQ(lights.bandLevel, (std::array<std::uint8_t, 3>{40, 0, 63}));
  const pc::VgaDac& dac = t_.machine().vga().dac();
  // Components alternate 20, 50, 20 | 50, 20, 50 by byte.
  EXPECT_EQ(dac.Entry(0), (pc::DacColour{0, 0, 0})) << "colour 0 stays black";
  // Level 40 is 23 short of 63, and each component loses 23 but stops at 0: 50 gives 27, 20 gives
  // 0.
  EXPECT_EQ(dac.Entry(1), (pc::DacColour{27, 0, 27})) << "level 40: 50 → 27, 20 → 0";
  EXPECT_EQ(dac.Entry(57), (pc::DacColour{27, 0, 27}));
  EXPECT_EQ(dac.Entry(58), (pc::DacColour{0, 0, 0})) << "middle at level 0: black";
  EXPECT_EQ(dac.Entry(119), (pc::DacColour{0, 0, 0}));
  EXPECT_EQ(dac.Entry(120), (pc::DacColour{20, 50, 20})) << "level 63: as stored";
  EXPECT_EQ(dac.Entry(209), (pc::DacColour{50, 20, 50}));
  EXPECT_EQ(dac.Entry(210), (pc::DacColour{0, 0, 0})) << "210..255 stay black";

  // The stereo methods sum left and right, then double.
  spectrum.barTarget.fill(0);
  spectrum.barTarget[1] = 10;
  // Index 33 is bar 1 of the right side, whose bars start at 32. 10 + 10 doubled is 40, and the
  // gain of one half makes it 20.
  spectrum.barTarget[33] = 10;
  // Cleared again so that the 40 left by the first pulse cannot pass for this result.
  lights.bandLevel = {0, 0, 0};
  PulsePalette(PictureBandLimits(4), true);
  EXPECT_EQ(lights.bandLevel[0], 20);
}

}  // namespace
