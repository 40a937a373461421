// The built program playing a module: the live displays move between two screenshots, and
// the view scrolled to its end shows the song's title and sample names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/settings.h"
#include "pc/video/vga_render.h"
#include "support/config_file.h"
#include "support/png_reader.h"
#include "support/shared_mods.h"
#include "support/temp_dir.h"
#include "visuals/status_panel.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::ReadPng;

// Runs the built program on a real module with a timed script of pointer moves and screenshots,
// then judges the pictures by counting pixels. Two shots 1.3 seconds apart are compared area by
// area to show movement, and a third, taken after scrolling, is searched for the song's texts. The
// palette is written to the configuration before the run, so colour indices can be turned into the
// RGB values expected in the shots. Both corners of an area belong to it.
struct Area {
  int x1, y1, x2, y2;
};

// Each comparison adds 0 or 1, so the result is the number of changed pixels, and 0 for a picture
// that stood still.
int Differing(const Picture& a, const Picture& b, const Area& area) {
  int n = 0;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) n += a.At(x, y) != b.At(x, y);
  }
  return n;
}

// Only exact matches count; a neighbouring shade is not accepted.
int Count(const Picture& p, std::uint32_t colour, const Area& area) {
  int n = 0;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) n += p.At(x, y) == colour;
  }
  return n;
}

TEST(LivePanel, DisplaysMoveWhileTheSongPlaysAndTheEndOfTheViewShowsTheSong) {
  const auto module = testing_support::SharedMod("sundance.mod");
  // A module that is not available skips the test instead of failing it.
  if (!module) GTEST_SKIP() << testing_support::NoSharedModsNote("sundance.mod");
  testing_support::TempDir dir;
  fs::copy_file(ONDASCOPE_BINARY, dir.path() / "ondascope");
  // The panel's own colours.
  SetDefaultPalette();
  const Palette palette = settings.GuiPalette;
  dir.Write("ondascope.cfg", testing_support::ConfigFileBytes(palette));
  dir.Write("run.txt",
            "# the pointer rests on the panel's lower right, away from every display\n"
            "0.5 move 600 470\n"
            "3 shot a.png\n"
            "4.3 shot b.png\n"
            "# down past the display's bottom rows: the view follows to its last row\n"
            "4.4 move 600 800\n"
            "4.5 shot end.png\n");
  const std::string song = module->string();
  // The program starts inside the temporary directory, so the relative names of the script and the
  // screenshots resolve there. The quotes keep paths with spaces whole.
  const std::string command = "cd '" + dir.path().string() + "' && ./ondascope --script run.txt '" +
                              song + "' > out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const Picture a = ReadPng(dir.path() / "a.png");
  const Picture b = ReadPng(dir.path() / "b.png");
  // Fatal, because the areas below are given in rows of a 480-row picture.
  ASSERT_EQ(a.height, 480);
  ASSERT_EQ(b.height, 480);
  auto rgb = [&](int index) {
    const PaletteEntry& e = palette[index];
    return pc::DacToRgb(pc::DacColour{e.red, e.green, e.blue});
  };

  const Area voiceScopes{8, 4, 631, 131};
  const Area masterScope{192, 170, 446, 297};
  const Area bars{64, 341, 575, 475};
  const Area digits{16, 236, 112, 300};  // order, pattern, row and time
  // Presence is checked apart from movement: differing pixels alone would not show that they have
  // the trace or bar colour.
  EXPECT_GT(Count(a, rgb(1), voiceScopes), 144) << "traces are drawn";
  EXPECT_GT(Count(a, rgb(9), bars), 20) << "bars are lit";
  EXPECT_GT(Differing(a, b, voiceScopes), 100);
  EXPECT_GT(Differing(a, b, masterScope), 50);
  EXPECT_GT(Differing(a, b, bars), 50);
  EXPECT_GT(Differing(a, b, digits), 20);
  // The two light windows are added together, so movement in either one is enough.
  EXPECT_GT(Differing(a, b, Area{144, 226, 183, 302}) + Differing(a, b, Area{456, 226, 495, 302}),
            0)
      << "the level lights";
  // One pixel stands for each disc, and one changed disc suffices, since a light may have the same
  // level at both moments.
  const int discs[3][2] = {{552, 223}, {575, 263}, {598, 223}};
  int discsChanged = 0;
  for (const auto& d : discs) discsChanged += a.At(d[0], d[1]) != b.At(d[0], d[1]);
  EXPECT_GT(discsChanged, 0) << "the psychedelic lights";

  // Scrolled by 330 rows: the title at virtual row 497 shows on display row 167, the sample
  // names from row 530 on.
  const Picture end = ReadPng(dir.path() / "end.png");
  ASSERT_EQ(end.height, 480);
  EXPECT_GT(Count(end, rgb(10), Area{72, 497 - 330, 400, 510 - 330}), 40) << "the title";
  EXPECT_GT(Count(end, rgb(8), Area{20, 530 - 330, 194, 538 - 330}), 20) << "sample 1's name";
  // Display row 160 must hold the frame's edge, which ties the scroll distance to a fixed pixel
  // where the counts above allow some play.
  EXPECT_EQ(end.At(0, 490 - 330), rgb(7)) << "the title frame's highlight";
}

}  // namespace
