// The picture mode on the running program: "Big Psyco" and Z show the picture in mode 13h, its
// palette pulses with the music and goes black in silence, the keys that open things rest over
// it, and a click or Z brings the panel back; a program file without its picture keeps the panel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/transport_commands.h"
#include "engine/playback.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "screens/main_panel.h"
#include "support/player.h"
#include "support/program_file.h"
#include "visuals/picture.h"

namespace {

using testing_support::Player;

std::vector<std::uint8_t> DemoSong() {
  std::ifstream in(ONDASCOPE_DEMO_SONG, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int> Dac(Player& p) {
  std::vector<int> out;
  for (int entry = 0; entry < 256; ++entry) {
    const pc::DacColour c = p.machine().vga().dac().Entry(entry);
    out.insert(out.end(), {c.red, c.green, c.blue});
  }
  return out;
}

bool Black(const std::vector<int>& dac) {
  return std::all_of(dac.begin(), dac.end(), [](int v) { return v == 0; });
}

constexpr pc::TimeNs kSecond = 1'000'000'000;

TEST(PictureMode, PulsesWithTheMusicFadesInSilenceAndAClickBringsThePanelBack) {
  Player p;
  p.t().root().Write("DEMO.MOD", DemoSong());
  p.Start({"C:\\DEMO.MOD"});
  ASSERT_TRUE(playing);
  p.Key('z');
  ASSERT_TRUE(coreState.pictureMode);
  EXPECT_EQ(p.machine().video().Mode(), 0x13);
  EXPECT_TRUE(MouseIsHidden());
  EXPECT_EQ(bigPsycoButton.enabledLevel, 0) << "every button disabled";

  // Past the song's intro of kicks alone: the bass and the middle play.
  p.RunFor(20 * kSecond);
  const std::vector<int> first = Dac(p);
  p.RunFor(kSecond / 3);
  const std::vector<int> second = Dac(p);
  EXPECT_FALSE(Black(first));
  EXPECT_FALSE(Black(second));
  EXPECT_NE(first, second) << "the colours follow the music";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], 0) << "colour 0 stays black";
  for (int i = 3 * 210; i < 768; ++i) EXPECT_EQ(first[i], 0) << "so do 210..255";

  // F1 and F3 rest over the picture.
  p.Key(0, pc::scan::kF1);
  p.Key(0, pc::scan::kF3);
  EXPECT_TRUE(coreState.pictureMode);
  EXPECT_EQ(coreState.openDialog, 0);

  p.Click(463, 555);  // the hidden cursor over Play: disabled, so only the picture leaves
  ASSERT_FALSE(coreState.pictureMode);
  EXPECT_EQ(p.machine().video().Mode(), 0x12);
  EXPECT_FALSE(MouseIsHidden());
  EXPECT_EQ(bigPsycoButton.enabledLevel, 1);
  EXPECT_TRUE(playing) << "the click only left the picture";
}

TEST(PictureMode, SilenceDarkensThePictureAndTheMusicLightsItAgain) {
  Player p;
  p.t().root().Write("DEMO.MOD", DemoSong());
  p.Start({"C:\\DEMO.MOD"});
  p.RunFor(2 * kSecond);
  p.Click(597, 555);  // Stop
  ASSERT_FALSE(playing);
  TogglePictureMode();
  ASSERT_TRUE(coreState.pictureMode);
  p.RunFor(kSecond);
  EXPECT_TRUE(Black(Dac(p)));
  TogglePictureMode();
  p.Click(463, 555);  // Play
  ASSERT_TRUE(playing);
  p.Key('Z');
  p.RunFor(2 * kSecond);
  EXPECT_FALSE(Black(Dac(p)));
  p.Key('Z');
  EXPECT_FALSE(coreState.pictureMode);
}

TEST(PictureMode, BigPsycoEntersAndAProgramFileWithoutThePictureKeepsThePanel) {
  Player p;
  p.Start({});
  p.Click(480, 770);  // "Big Psyco"
  EXPECT_TRUE(coreState.pictureMode);
  p.Key('z');
  EXPECT_FALSE(coreState.pictureMode);

  // The program file cut short after the help: the picture's record is missing.
  std::vector<std::uint8_t> file = testing_support::ProgramFixtureBytes();
  const std::uint32_t picture = testing_support::TrailerOffset(file, 1);
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + picture + 100);
  cut.insert(cut.end(), file.end() - 8, file.end());
  p.t().root().Write("ONDASCOP.EXE", cut);
  p.Key('z');
  EXPECT_FALSE(coreState.pictureMode);
  EXPECT_EQ(p.machine().video().Mode(), 0x12);
  EXPECT_FALSE(MouseIsHidden());
  EXPECT_EQ(bigPsycoButton.enabledLevel, 1);
  EXPECT_EQ(p.machine().vga().dac().Entry(4),
            (pc::DacColour{settings.GuiPalette[4].red, settings.GuiPalette[4].green,
                           settings.GuiPalette[4].blue}))
      << "the panel's palette faded in again";
}

}  // namespace
