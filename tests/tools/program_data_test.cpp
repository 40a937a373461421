// The program file's data: the help pages fit the viewer's text area, the data tool refuses
// pages the viewer could not show, and the executable carries the program file the tests read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "app/startup.h"
#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "host/built_in_program_file.h"
#include "host/machine/machine_setup.h"
#include "screens/help_viewer.h"
#include "support/panel_startup.h"
#include "support/program_file.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace {

using testing_support::ProgramFixtureBytes;
using testing_support::TempDir;

// Checks the help data from both sides: the program's own pages are decoded line by line and
// measured against the viewer's limits, and the help tool is run on pages that each break a rule
// and must fail with the matching message. The last test compares the built-in program file with
// the fixture, then reads the help through a machine with and without that file.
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
  // The widths and the line height measured below depend on the selected font, so the help's own
  // font comes first.
  SelectFont(helpPages.font);
  int pages = 0;
  for (const HelpPage* page = helpPages.first; page != nullptr; page = page->next) {
    ++pages;
    // The position carries the place in the page from one call to the next and so restarts at 0
    // for each page. The call that reports the end still counts as a line and is measured too.
    std::uint16_t position = 0;
    int lines = 0;
    for (bool end = false; !end;) {
      ShortString line;
      end = DecodeHelpLine(*page, position, line);
      ++lines;
      // Columns 25 to 388 inclusive leave 364 pixels for a line.
      EXPECT_LE(TextWidth(line), 388 - 25 + 1) << "page " << pages << ": " << line.Str();
    }
    EXPECT_LE(lines, 14) << "page " << pages;
    // Rows 560 to 759 give 200 pixels, so 14 lines fit with a font of up to 14 rows: 560 + 14 · 14
    // − 1 = 755.
    EXPECT_LE(560 + lines * graphicsState.fontHeight - 1, 759);
  }
  // Without this an empty page list would pass, as the loop would check nothing.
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
    // A new directory for each case keeps an earlier case's error text from being found here.
    TempDir dir;
    const auto page = dir.Write("page.txt", c.page);
    const std::string command = std::string(ONDASCOPE_HELP_TOOL) +
                                (c.key.empty() ? "" : " --key " + c.key) + " " +
                                (dir.path() / "help.dat").string() + " " + page.string() + " 2>" +
                                (dir.path() / "error.txt").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string error = Text(dir.path() / "error.txt");
    // The message is checked as well as the exit status, so a tool that fails for some other
    // reason does not pass.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The executable carries the program file the tests read, and its DOS shows that in place of
// the executable's own bytes: the help is found whatever the host file holds (stripped, say).
TEST(ProgramFile, TheMachineShowsTheBuiltInFileInPlaceOfTheExecutable) {
  const std::span<const std::uint8_t> builtIn = host::BuiltInProgramFile();
  const std::vector<std::uint8_t> fixture = ProgramFixtureBytes();
  // Given both ends of both ranges, std::equal also compares their lengths.
  ASSERT_TRUE(std::equal(builtIn.begin(), builtIn.end(), fixture.begin(), fixture.end()));

  TempDir dir;
  host::MachineSetup setup;
  // This text holds no help data, so a successful read below can only come from the built-in file.
  setup.executable = dir.Write("bin/ondascope", "an executable without the data");
  setup.quiet = true;
  for (const bool presented : {false, true}) {
    SCOPED_TRACE(presented ? "presented" : "as it lies");
    // An empty span means no program file is presented; in that round the read must fail.
    setup.programFile = presented ? builtIn : std::span<const std::uint8_t>{};
    const auto machine = host::MakeMachine(setup);
    // Declared after the machine, so the binding is released before the machine is destroyed at
    // the end of each round.
    pc::MachineBinding binding(*machine);
    ResetProgramRecords();
    EXPECT_EQ(ReadHelpData(ProgramPath(), helpPages), presented);
  }
}

}  // namespace
