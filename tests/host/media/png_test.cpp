/*
 * Draws on an emulated VGA machine through the program's own graphics calls, saves the picture as
 * a PNG and checks decoded pixels against hand-worked colours. The fixture binds a machine and
 * sets mode 12h before each test; the drawing calls take no machine argument, while the save
 * functions read the fixture's machine. The last test goes another way: it runs the built program
 * through the shell and inspects the screenshot it leaves.
 */
#include "host/media/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/virtual_screen.h"
#include "pc/machine.h"
#include "support/png_reader.h"

namespace {

using testing_support::Picture;
using testing_support::ReadPng;

class Png : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    SetVideoMode(0x12);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  pc::Machine machine;
  // Must stay below machine: members are built in order, so the binding gets a constructed machine
  // and is undone before it goes.
  pc::MachineBinding binding{machine};
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ondascope_png_" + std::to_string(::getpid()));
};

TEST_F(Png, ScreenShowsTheColoursOfTheAttributeRegistersAndTheDac) {
  std::filesystem::create_directories(dir);
  for (std::uint8_t i = 0; i < 16; ++i) SetPaletteRegister(i, i);
  // Overrides the identity mapping of the loop above, so a writer that skipped the attribute
  // registers would take DAC entry 9 and fail.
  SetPaletteRegister(9, 40);  // index 9 shows DAC entry 40
  SetDacEntry(40, 63, 32, 0);
  SetDacEntry(4, 46, 35, 31);
  SetBorderColour(4);
  FillBox(0, 0, 639, 479, 4);
  FillBox(100, 50, 109, 59, 9);
  const auto path = dir / "screen.png";
  std::string error;
  ASSERT_TRUE(host::SaveScreenPng(machine, path, &error)) << error;
  const Picture png = ReadPng(path);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  // Six-bit DAC levels widen to eight bits: 63 becomes 255, 32 becomes 130 (82h) and 0 stays 0.
  EXPECT_EQ(png.At(100, 50), 0xFF8200u);
  EXPECT_EQ(png.At(109, 59), 0xFF8200u);
  // FillBox includes its end corner, so x = 109 is the box's last column and 110 is background
  // again.
  EXPECT_EQ(png.At(110, 59), 0xBA8E7Du);
  EXPECT_EQ(png.At(0, 479), 0xBA8E7Du);
}

TEST_F(Png, VirtualScreenHoldsAllRowsWhateverIsShown) {
  std::filesystem::create_directories(dir);
  for (std::uint8_t i = 0; i < 16; ++i) SetPaletteRegister(i, i);
  SetDacEntry(7, 63, 63, 63);
  SetBorderColour(0);
  // Rows 805 to 809 end the 810-row virtual screen, far below the 480 rows shown from start 0.
  FillBox(600, 805, 639, 809, 7);
  SetDisplayStart(0);
  const auto path = dir / "virtual.png";
  std::string error;
  ASSERT_TRUE(host::SaveVirtualScreenPng(machine, path, &error)) << error;
  const Picture png = ReadPng(path);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 810);
  EXPECT_EQ(png.At(639, 809), 0xFFFFFFu);
  EXPECT_EQ(png.At(599, 809), 0u);
}

TEST_F(Png, AnUnwritablePathIsReportedNotThrown) {
  std::string error;
  // This test creates neither dir nor the folder below it, so the file cannot be opened.
  EXPECT_FALSE(host::SaveScreenPng(machine, dir / "missing" / "x.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// The last screen the program showed before it left: the panel as it was, not faded and not
// the exit text that follows it.
TEST(PngCommandLine, ScreenshotSavesThePanelTheProgramLeftFrom) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("ondascope_shot_" + std::to_string(::getpid()) + ".png");
  const std::string command = std::string(ONDASCOPE_BINARY) + " --screenshot " + path.string() +
                              " " + ONDASCOPE_DEMO_SONG + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Picture png = ReadPng(path);
  // The picture is already in memory, so the file is removed before a failing assertion can leave
  // it behind.
  std::filesystem::remove(path);
  EXPECT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  std::size_t lit = 0;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) lit += png.At(x, y) != 0 ? 1 : 0;
  }
  // At least a tenth of the 307,200 pixels, 30,720, must be exceeded, which a black or nearly
  // empty screen cannot do.
  EXPECT_GT(lit, 640u * 480 / 10) << "the panel in its colours";
}

}  // namespace
