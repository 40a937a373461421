// The data appended to the program file: the help pages fit the viewer's text area, the data
// tool refuses pages the viewer could not show, the program file carries the same data as the
// tests' stand-in, and appending twice changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "screens/help_viewer.h"
#include "support/panel_startup.h"
#include "support/program_file.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace {

using testing_support::ProgramFixtureBytes;
using testing_support::TempDir;
using testing_support::TrailerOffset;

std::vector<std::uint8_t> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string Text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpData, EveryPageFitsTheTextArea) {
  testing_support::TestMachine t;
  testing_support::DrawPanelAsStartupDoes();
  t.SetProgram({});
  ASSERT_TRUE(ReadHelpData("C:\\ONDASCOP.EXE", helpPages));
  SelectFont(helpPages.font);
  int pages = 0;
  for (const HelpPage* page = helpPages.first; page != nullptr; page = page->next) {
    ++pages;
    std::uint16_t position = 0;
    int lines = 0;
    for (bool end = false; !end;) {
      ShortString line;
      end = DecodeHelpLine(*page, position, line);
      ++lines;
      EXPECT_LE(TextWidth(line), 388 - 25 + 1) << "page " << pages << ": " << line.Str();
    }
    EXPECT_LE(lines, 14) << "page " << pages;
    EXPECT_LE(560 + lines * graphicsState.fontHeight - 1, 759);
  }
  EXPECT_GE(pages, 5);
}

TEST(HelpData, TheToolRefusesPagesTheViewerCouldNotShow) {
  struct Case {
    const char* what;
    std::string page;
    std::string key;  // empty: the program's
    std::string message;
  };
  const Case cases[] = {
      {"too many lines", Repeat("a line\n", 15), "", "15 lines"},
      {"a line too long", Repeat("w", 81) + "\n", "", "line too long"},
      {"a character that scrambles to a line end", "A line\n", "76",
       "scrambles to a line or page end"},
      {"a control character", "tab\there\n", "", "not a printable character"},
      {"an empty page", "\n\n", "", "an empty page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto page = dir.Write("page.txt", c.page);
    const std::string command = std::string(ONDASCOPE_HELP_TOOL) +
                                (c.key.empty() ? "" : " --key " + c.key) + " " +
                                (dir.path() / "help.dat").string() + " " + page.string() + " 2>" +
                                (dir.path() / "error.txt").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string error = Text(dir.path() / "error.txt");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(ProgramFile, CarriesTheSameDataAsTheStandInAndAppendingTwiceChangesNothing) {
  const std::vector<std::uint8_t> fixture = ProgramFixtureBytes();
  const std::vector<std::uint8_t> program = Bytes(ONDASCOPE_BINARY);
  const std::size_t tail = fixture.size() - TrailerOffset(fixture, 0);
  ASSERT_GT(program.size(), tail);
  const std::uint32_t help = TrailerOffset(program, 0);
  EXPECT_EQ(help, program.size() - tail) << "the help begins where the image ends";
  EXPECT_EQ(TrailerOffset(program, 1) - help,
            TrailerOffset(fixture, 1) - TrailerOffset(fixture, 0));
  EXPECT_TRUE(std::equal(fixture.end() - static_cast<long>(tail), fixture.end() - 8,
                         program.end() - static_cast<long>(tail)));

  TempDir dir;
  const auto copy =
      dir.Write("prog", std::vector<std::uint8_t>(program.begin(), program.begin() + help));
  const auto helpFile =
      dir.Write("help.dat", std::vector<std::uint8_t>(fixture.begin() + TrailerOffset(fixture, 0),
                                                      fixture.begin() + TrailerOffset(fixture, 1)));
  const auto pictureFile = dir.Write(
      "picture.dat",
      std::vector<std::uint8_t>(fixture.begin() + TrailerOffset(fixture, 1), fixture.end() - 8));
  const std::string command = std::string(ONDASCOPE_APPEND_TOOL) + " " + copy.string() + " " +
                              helpFile.string() + " " + pictureFile.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Bytes(copy), program);
}

}  // namespace
