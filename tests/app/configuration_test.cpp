// The configuration file beside the program file: only its palette is taken, and only when the
// header text is right.
#include <gtest/gtest.h>

#include "app/configuration.h"
#include "engine/playback.h"
#include "engine/sound_card.h"
#include "foundation/settings.h"
#include "foundation/settings_file.h"
#include "pc/program_interface.h"
#include "support/test_machine.h"
#include "visuals/status_panel.h"

namespace {

using testing_support::TestMachine;

// A file in the 118-byte layout with palette bytes 10 to 57, so entry 0 is 10, 11, 12 and entry 15
// is 55, 56, 57. The palette is written last and stays intact even if the text after the header
// runs into it.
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
  // The program name must be set first, as InitConfiguration derives the file names from it. A
  // test may call this again to start under another name.
  void Start(const std::string& programName) {
    t_.machine().dos().SetProgram("C:\\" + programName, {});
    SetDefaultPalette();
    InitConfiguration();
  }
  TestMachine t_;
};

TEST_F(Configuration, FileBesideTheProgramGivesThePalette) {
  // The odd first byte and the extra text show that neither keeps the palette from being taken.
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
  // One wrong header letter, a palette one byte short and an empty file. All are read after the
  // same Start, so a palette entry changed by one of them would show in the comparison.
  auto wrongHeader = ConfigBytes();
  wrongHeader[5] = 'X';
  auto cutInThePalette = ConfigBytes();
  cutInThePalette.resize(kConfigPaletteOffset + 47);
  for (const auto& bytes : {wrongHeader, cutInThePalette, std::vector<std::uint8_t>{}}) {
    t_.root().Write("ONDASCOP.CFG", bytes);
    ReadConfiguration();
    EXPECT_EQ(settings.GuiPalette, defaults);
  }
  std::filesystem::remove(t_.root().path() / "ONDASCOP.CFG");
  ReadConfiguration();
  EXPECT_EQ(settings.GuiPalette, defaults);
}

TEST_F(Configuration, AFileCutInItsUnusedTailStillGivesItsPalette) {
  Start("ONDASCOP.EXE");
  auto bytes = ConfigBytes();
  // Ends exactly on the palette's last byte, one more than the rejected file in the test above.
  bytes.resize(kConfigPaletteOffset + 48);
  t_.root().Write("ONDASCOP.CFG", bytes);
  ReadConfiguration();
  EXPECT_EQ(settings.GuiPalette[15], (PaletteEntry{55, 56, 57}));
}

TEST_F(Configuration, NameFollowsTheProgramFile) {
  Start("PLAYER.EXE");
  EXPECT_EQ(configFileName, "C:\\PLAYER.CFG");
  Start("PLAYERX");  // no extension: the last four characters go all the same
  EXPECT_EQ(programBase, "C:\\PLA");
  EXPECT_EQ(configFileName, "C:\\PLA.CFG");
}

TEST_F(Configuration, EveryOtherSettingStartsAtItsDefault) {
  // The settings are global, so two are spoiled first; Start has to restore them rather than find
  // them untouched.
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

// --- The settings after the palette ---

Settings Changed() {
  // Sample values for the round trip. 44191, 1024, 2048 and 65535 do not fit in one byte, so a cut
  // to 8 bits would show, and the six mixer levels all differ, so a changed order would too.
  // backwardJumps is not set here and is expected back as 0.
  Settings values;
  values.GuiPalette[4] = PaletteEntry{1, 2, 3};
  values.playDevice = LptStereoDac;
  values.mixingRate = 44191;
  values.loopSong = 1;
  values.stereoMixing = 1;
  values.tempoCommands = 1;
  values.defectivePolicy = 0;
  values.fftMethod = 5;
  values.logScale = 0;
  values.peakHold = 200;
  values.barSpeed = 255;
  values.lightGain = {1024, 2048, 65535};
  values.mixerLevels = {1, 2, 3, 4, 5, 63};
  values.micLevel = 7;
  values.inputSource = 2;
  values.outFilter = 1;
  return values;
}

TEST(SettingsFile, EverySavedValueComesBackAndTheFirst118BytesAreTheOldLayout) {
  const Settings values = Changed();
  const std::vector<std::uint8_t> bytes = SettingsFileBytes(values);
  // An ASSERT, because the checks below index the first 118 bytes and a shorter file must stop the
  // test here.
  ASSERT_GT(bytes.size(), kConfigFileBytes);
  // What a reader of the 118-byte layout alone sees: header and palette where they were.
  EXPECT_EQ(bytes[0], 33);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 34), kConfigHeader);
  // Entries take three bytes, so entry 4 starts at 12; its first and last values are 1 and 3.
  EXPECT_EQ(bytes[kConfigPaletteOffset + 12], 1);
  EXPECT_EQ(bytes[kConfigPaletteOffset + 14], 3);
  EXPECT_TRUE(
      std::all_of(bytes.begin() + 101, bytes.begin() + 118, [](std::uint8_t b) { return b == 0; }));

  const SavedSettings saved = ReadSettingsFile(bytes);
  EXPECT_EQ(saved.palette, values.GuiPalette);
  EXPECT_EQ(saved.playDevice, LptStereoDac);
  EXPECT_EQ(saved.mixingRate, 44191);
  EXPECT_EQ(saved.loopSong, 1);
  EXPECT_EQ(saved.backwardJumps, 0);
  EXPECT_EQ(saved.stereoMixing, 1);
  EXPECT_EQ(saved.tempoCommands, 1);
  EXPECT_EQ(saved.defectivePolicy, 0);
  EXPECT_EQ(saved.fftMethod, 5);
  EXPECT_EQ(saved.logScale, 0);
  EXPECT_EQ(saved.peakHold, 200);
  EXPECT_EQ(saved.barSpeed, 255);
  EXPECT_EQ(saved.lightGain, values.lightGain);
  EXPECT_EQ(saved.mixerLevels, values.mixerLevels);
  EXPECT_EQ(saved.micLevel, 7);
  EXPECT_EQ(saved.inputSource, 2);
  EXPECT_EQ(saved.outFilter, 1);
}

TEST(SettingsFile, LevelsNeverReadFromTheCardAreNotSaved) {
  Settings values;  // inputSource 0: the mixer dialog never read the card
  // The absent mixer fields come back as empty optionals, while the device is saved even at its
  // default.
  const SavedSettings saved = ReadSettingsFile(SettingsFileBytes(values));
  EXPECT_FALSE(saved.mixerLevels);
  EXPECT_FALSE(saved.inputSource);
  EXPECT_EQ(saved.playDevice, PcSpeaker);
}

// The records begin after the signature: tag, length, values, check.
std::size_t FirstRecord() {
  // The signature is the four bytes right after the old layout.
  return kConfigFileBytes + 4;
}

TEST(SettingsFile, DamagedShortOrForeignPartsAreReadAsFarAsTheyAreSound) {
  const std::vector<std::uint8_t> good = SettingsFileBytes(Changed());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool device;   // the first record (device and rate) taken
    bool options;  // the second (the Misc options)
  };
  std::vector<Case> cases;
  auto damaged = good;
  // The first record takes 6 bytes: tag, length, three values and check. Another 2 pass the second
  // record's tag and length, so the flipped bit lands in its first value and its check no longer
  // fits.
  damaged[FirstRecord() + 6 + 2] ^= 0x10;  // a value of the second record
  cases.push_back({"a damaged record ends the reading", damaged, true, false});
  auto cut = good;
  // Leaves the second record its tag, its length and two values, without the check.
  cut.resize(FirstRecord() + 6 + 4);  // within the second record
  cases.push_back({"a record cut short ends it too", cut, true, false});
  auto foreign = good;
  foreign[kConfigFileBytes] = 'X';
  cases.push_back({"no signature: only the palette", foreign, false, false});
  auto unknown = good;
  // A record of a tag to come (9, two values) before the others: passed over.
  unknown.insert(unknown.begin() + FirstRecord(), {9, 2, 0xAA, 0xBB, 0});
  // The check makes the record's bytes add up to 0 modulo 256: 9 + 2 + 170 + 187 = 368, which
  // leaves 112, so the check is 144.
  unknown[FirstRecord() + 4] = static_cast<std::uint8_t>(0x100 - (9 + 2 + 0xAA + 0xBB) % 256);
  cases.push_back({"an unknown tag is passed over", unknown, true, true});
  for (const Case& c : cases) {
    const SavedSettings saved = ReadSettingsFile(c.bytes);
    // The palette lies before the signature and is expected in every case, whatever happens to the
    // records.
    EXPECT_TRUE(saved.palette) << c.name;
    EXPECT_EQ(saved.playDevice.has_value(), c.device) << c.name;
    EXPECT_EQ(saved.stereoMixing.has_value(), c.options) << c.name;
  }
}

TEST(SettingsFile, AValueOutOfItsRangeKeepsItsDefaultAlone) {
  std::vector<std::uint8_t> bytes = SettingsFileBytes(Changed());
  // The Misc options: loop 1 → 7, with the check byte made good again.
  const std::size_t options = FirstRecord() + 6;
  // Tag 2 confirms that the offset points at the options record; otherwise the lines below would
  // patch unrelated bytes.
  ASSERT_EQ(bytes[options], 2);
  bytes[options + 2] = 7;
  // The check follows the five option values. Raising one value by 6 means lowering the check by
  // 6, so that the record is still accepted and only the range test can refuse the value.
  bytes[options + 2 + 5] = static_cast<std::uint8_t>(bytes[options + 2 + 5] - 6);
  const SavedSettings saved = ReadSettingsFile(bytes);
  EXPECT_FALSE(saved.loopSong);
  EXPECT_EQ(saved.stereoMixing, 1);
  EXPECT_EQ(saved.tempoCommands, 1);
}

TEST_F(Configuration, SavedSettingsComeBackAtStartAsFarAsThisMachineCanTakeThem) {
  Settings values = Changed();
  values.playDevice = Sb16Stereo;
  t_.root().Write("ONDASCOP.CFG", SettingsFileBytes(values));
  Start("ONDASCOP.EXE");  // the test machine's card is an SB 16
  ReadConfiguration();
  EXPECT_EQ(settings.playDevice, Sb16Stereo);
  EXPECT_EQ(settings.mixingRate, 44191);
  EXPECT_EQ(settings.tempoCommands, 1);
  EXPECT_EQ(settings.lightGain[2], 65535);
  EXPECT_EQ(settings.mixerLevels[5], 63) << "back to the card's mixer";

  // The same file on a machine without a sound card, which has its own disk root but shares the
  // global settings.
  TestMachine withoutCard(16u << 20, true, pc::SoundBlasterConfig{pc::SoundBlasterModel::kNone});
  withoutCard.root().Write("ONDASCOP.CFG", SettingsFileBytes(values));
  withoutCard.machine().dos().SetProgram("C:\\ONDASCOP.EXE", {});
  // Clears what the first half loaded; otherwise the old device and mixer levels would still be
  // there and the checks below would prove nothing.
  SetDefaultPalette();
  InitConfiguration();
  ReadConfiguration();
  EXPECT_EQ(settings.playDevice, PcSpeaker) << "a device the card cannot serve is not taken";
  EXPECT_EQ(settings.mixerLevels[5], 0) << "no mixer to give the levels to";
  EXPECT_EQ(settings.tempoCommands, 1);
}

TEST_F(Configuration, SaveSaysWhyItCouldNot) {
  Start("ONDASCOP.EXE");
  // Only the wording for each result code is checked; nothing is written. The message names the
  // file without its drive and directory.
  EXPECT_EQ(SaveResultText(0), "  Settings saved in ONDASCOP.CFG.  ");
  EXPECT_EQ(SaveResultText(5), "  Can't save ONDASCOP.CFG: it is write-protected.  ");
  EXPECT_EQ(SaveResultText(39), "  Can't save ONDASCOP.CFG: the disk is full.  ");
}

}  // namespace
