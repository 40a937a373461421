// The configuration file beside the program file: only its palette is taken, and only when the
// header text is right.
#include <gtest/gtest.h>

#include "app/configuration.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"
#include "support/test_machine.h"
#include "visuals/status_panel.h"

namespace {

using testing_support::TestMachine;

std::vector<std::uint8_t> ConfigBytes(std::uint8_t firstByte = 33, std::string afterHeader = "") {
  std::vector<std::uint8_t> bytes(kConfigFileBytes, 0);
  bytes[0] = firstByte;
  const std::string header = std::string(kConfigHeader) + afterHeader;
  std::copy(header.begin(), header.end(), bytes.begin() + 1);
  for (int i = 0; i < 48; ++i) bytes[kConfigPaletteOffset + i] = static_cast<std::uint8_t>(i + 10);
  return bytes;
}

class Configuration : public ::testing::Test {
 protected:
  void Start(const std::string& programName) {
    t_.machine().dos().SetProgram("C:\\" + programName, {});
    SetDefaultPalette();
    InitConfiguration();
  }
  TestMachine t_;
};

TEST_F(Configuration, FileBesideTheProgramGivesThePalette) {
  t_.root().Write("ONDASCOP.CFG", ConfigBytes(0xFF, " and any bytes up to the palette"));
  Start("ONDASCOP.EXE");
  EXPECT_EQ(configFileName, "C:\\ONDASCOP.CFG");
  ReadConfiguration();
  EXPECT_EQ(settings.GuiPalette[0], (PaletteEntry{10, 11, 12}));
  EXPECT_EQ(settings.GuiPalette[15], (PaletteEntry{55, 56, 57}));
}

TEST_F(Configuration, BadFilesLeaveTheDefaultPalette) {
  Start("ONDASCOP.EXE");
  const Palette defaults = settings.GuiPalette;
  auto wrongHeader = ConfigBytes();
  wrongHeader[5] = 'X';
  auto shortFile = ConfigBytes();
  shortFile.resize(117);
  for (const auto& bytes : {wrongHeader, shortFile, std::vector<std::uint8_t>{}}) {
    t_.root().Write("ONDASCOP.CFG", bytes);
    ReadConfiguration();
    EXPECT_EQ(settings.GuiPalette, defaults);
  }
  std::filesystem::remove(t_.root().path() / "ONDASCOP.CFG");
  ReadConfiguration();
  EXPECT_EQ(settings.GuiPalette, defaults);
}

TEST_F(Configuration, NameFollowsTheProgramFile) {
  Start("PLAYER.EXE");
  EXPECT_EQ(configFileName, "C:\\PLAYER.CFG");
  Start("PLAYERX");  // no extension: the last four characters go all the same
  EXPECT_EQ(programBase, "C:\\PLA");
  EXPECT_EQ(configFileName, "C:\\PLA.CFG");
}

TEST_F(Configuration, EveryOtherSettingStartsAtItsDefault) {
  settings.mixingRate = 44100;
  settings.GuiPalette[3] = PaletteEntry{1, 2, 3};
  Start("ONDASCOP.EXE");
  EXPECT_EQ(settings.mixingRate, 18000);
  EXPECT_EQ(settings.playDevice, PcSpeaker);
  EXPECT_EQ(settings.defectivePolicy, 2);
  EXPECT_EQ(settings.peakHold, 75);
  EXPECT_EQ(settings.barSpeed, 128);
  EXPECT_EQ(settings.lightGain, (std::array<std::uint16_t, 3>{10000, 10000, 30000}));
  EXPECT_EQ(settings.GuiPalette[4], (PaletteEntry{46, 35, 31}));
  EXPECT_EQ(settings.GuiPalette[3], (PaletteEntry{0, 15, 0}));
}

}  // namespace
