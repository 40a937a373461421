// The help viewer: its pages read from the program file (and every way that can fail), lines
// unscrambled and kept inside the text area, and the viewer opened, paged and closed on the
// panel as a user does it.
#include "screens/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core_state.h"
#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "screens/dialog_parts.h"
#include "screens/help_format.h"
#include "screens/main_panel.h"
#include "support/panel_startup.h"
#include "support/player.h"
#include "support/program_file.h"
#include "support/test_machine.h"

namespace {

using testing_support::HelpData;
using testing_support::Player;
using testing_support::ProgramFile;
using testing_support::ScrambledPage;
using testing_support::TestMachine;

constexpr char kFile[] = "C:\\ONDASCOP.EXE";

// Scrambling with the same helpKey that the reader uses makes the lines come back as they were
// written.
std::vector<std::uint8_t> Page(const std::vector<std::string>& lines) {
  return ScrambledPage(lines, helpKey);
}

// Walks the forward links only; the tests check the backward links separately.
int PageCount() {
  int n = 0;
  for (const HelpPage* page = helpPages.first; page != nullptr; page = page->next) ++n;
  return n;
}

TEST(ReadHelpData, TakesEveryPageInOrderAndStartsAtTheFirst) {
  TestMachine t;
  t.root().Write(
      "ONDASCOP.EXE",
      ProgramFile(HelpData({Page({"one"}), Page({"two", "lines"}), Page({"3"})}), {9, 9, 9}));
  ASSERT_TRUE(ReadHelpData(kFile, helpPages));
  ASSERT_EQ(PageCount(), 3);
  EXPECT_EQ(helpPages.current, helpPages.first);
  const HelpPage* second = helpPages.first->next;
  EXPECT_EQ(second->previous, helpPages.first);
  // The size counts the end marks: "two" and "lines" are 3 + 5 characters, each line adds a 0Dh
  // and the page adds a 0Ch, which makes 11.
  EXPECT_EQ(second->size, 11);
  EXPECT_EQ(second->next->next, nullptr);
  EXPECT_EQ(helpPages.first->previous, nullptr);
}

TEST(ReadHelpData, AnyFailureMeansNoHelpAndKeepsNothing) {
  const std::vector<std::uint8_t> help = HelpData({Page({"a page"})});
  std::vector<std::uint8_t> shortRecord = HelpData({Page({"a page"})}, false);
  // Taking three bytes off the end leaves the record promising more data than the file holds. It
  // is built without the end marker, so the cut falls in the page itself.
  shortRecord.resize(shortRecord.size() - 3);
  std::vector<std::uint8_t> outside = ProgramFile(help);
  // 7Fh leaves the sign bit clear, so the offset is a huge positive number past the end and not a
  // negative one.
  outside[outside.size() - 5] = 0x7F;  // the help offset's top byte
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    // True unless a case says otherwise; only the first case leaves the file out, to try a failed
    // open.
    bool present = true;
  };
  const Case cases[] = {
      {"no program file", {}, false},
      {"a file without a trailer", {'M', 'Z'}},
      {"a trailer pointing outside the file", outside},
      {"a record cut short", ProgramFile(shortRecord)},
      {"no end marker", ProgramFile(HelpData({Page({"a page"})}, false))},
      {"no page at all", ProgramFile(HelpData({}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    if (c.present) t.root().Write("ONDASCOP.EXE", c.file);
    EXPECT_FALSE(ReadHelpData(kFile, helpPages));
    EXPECT_EQ(helpPages.first, nullptr);
    // A failure part-way must also release the pages already read, so no DOS memory may remain in
    // use.
    EXPECT_EQ(t.machine().dos().memory().Used(), 0u);
  }

  // No memory for a page: a failed read, not the run-time's stop.
  TestMachine t;
  t.root().Write("ONDASCOP.EXE", ProgramFile(HelpData({Page({"x"}), Page({"y"})})));
  // Takes the largest free block but for 40 bytes, so that the pages cannot all be allocated.
  void* hog = PoolAllocate(PoolLargestFree() - 40);
  ASSERT_NE(hog, nullptr);
  EXPECT_FALSE(ReadHelpData(kFile, helpPages));
  // Freed before the check below, or its own bytes would count as memory left behind by the
  // reader.
  PoolFree(hog);
  EXPECT_EQ(t.machine().dos().memory().Used(), 0u);
}

TEST(DecodeHelpLine, UnscramblesUpToTheLineEndAndStopsAtThePagesEnd) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lines;
  };
  std::vector<std::uint8_t> trailing = Page({"first", "last"});
  // These bytes come after the page's 0Ch and would read as two more lines if decoding did not
  // stop there.
  trailing.insert(trailing.end(), {'x', 0x0D, 'y', 0x0D});
  // 300 characters, each one that would scramble to a line or page end swapped for another.
  std::string longLine;
  for (std::size_t i = 0; i < 300; ++i) {
    // The key grows by one for each character and wraps at 256, which a line of 300 characters
    // reaches.
    const auto key = static_cast<std::uint8_t>(helpKey + i);
    // Line and page ends are looked for among the scrambled bytes, so a letter must not turn into
    // one. Where 'w' would give 0Dh, 'a' gives 1Bh, and where it would give 0Ch, 'a' gives 1Ah, so
    // the swap cannot create another end.
    longLine.push_back(('w' ^ key) == 0x0D || ('w' ^ key) == 0x0C ? 'a' : 'w');
  }
  const Case cases[] = {
      {"lines up to 0Ch", Page({"Keys", "", "Esc quit"}), {"Keys", "", "Esc quit"}},
      {"0Ch ends the page whatever follows", trailing, {"first", "last"}},
      {"no 0Ch: the page's end", ScrambledPage({"a", "b"}, helpKey, false), {"a", "b"}},
      {"no 0Dh either", std::vector<std::uint8_t>{'a' ^ helpKey}, {"a"}},
      {"an empty page", {}, {""}},
      {"a line cut at 255 characters", Page({longLine}), {longLine.substr(0, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The page only points at its bytes, so this copy has to live as long as the page does.
    std::vector<std::uint8_t> bytes = c.bytes;
    const HelpPage page{nullptr, nullptr, bytes.data(), static_cast<std::uint16_t>(bytes.size())};
    std::vector<std::string> lines;
    std::uint16_t position = 0;
    // The limit of ten lines keeps a decoder that failed to report the end from looping for good.
    for (bool end = false; !end && lines.size() < 10;) {
      ShortString text;
      // The end is reported together with the last line, not by a further empty call, so the text
      // is stored even when end is true. An empty page therefore gives one empty line. The
      // position carries over from call to call.
      end = DecodeHelpLine(page, position, text);
      lines.push_back(text.Str());
    }
    EXPECT_EQ(lines, c.lines);
    // Where the page lacks its end marks, the position must still stop at the page's size.
    EXPECT_LE(position, bytes.size());
  }
}

TEST(DrawHelpPage, StaysInsideTheTextArea) {
  TestMachine t;
  testing_support::DrawPanelAsStartupDoes();
  // A single background colour makes every other colour in these rows something that DrawHelpPage
  // drew.
  FillBox(0, 518, 639, 805, 4);
  // Both limits are exceeded on purpose: twenty lines where fourteen fit, and a first line of 120
  // wide letters.
  std::vector<std::string> lines(20, "Line");
  lines[0] = std::string(120, 'M');
  lines[13] = "The fourteenth line";
  std::vector<std::uint8_t> bytes = Page(lines);
  HelpPage page{nullptr, nullptr, bytes.data(), static_cast<std::uint16_t>(bytes.size())};
  helpPages.current = &page;
  DrawHelpPage();
  // The page is a local, so the global pointer must be cleared before it goes out of scope.
  helpPages.current = nullptr;
  const pc::Vga& vga = t.machine().vga();
  int inkRight = 0;
  int inkBottom = 0;
  for (int y = 518; y <= 805; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int colour = testing_support::PixelIndex(vga, x, y);
      if (colour == 4) continue;
      EXPECT_EQ(colour, 8);
      EXPECT_TRUE(x >= 25 && x <= 388 && y >= 560 && y <= 759) << x << "," << y;
      inkRight = std::max(inkRight, x);
      inkBottom = std::max(inkBottom, y);
    }
  }
  // Staying inside the area would also hold if nothing were drawn, so these two checks ask for ink
  // near the right edge and below row 742, where the fourteenth line starts.
  EXPECT_GT(inkRight, 375) << "the long line runs to the area's edge";
  EXPECT_GT(inkBottom, 560 + 13 * 14) << "fourteen lines";
}

class Viewer : public ::testing::Test {
 protected:
  // The buttons' centres, on the dialog area's view.
  static constexpr int kOkX = 101, kPrevX = 282, kNextX = 353, kButtonY = 780;
  static constexpr int kHelpX = 614, kHelpY = 400;

  // No check for an empty list is needed: the head's null button cannot equal the address of a
  // real one.
  static bool Registered(const Button& button) {
    for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
      if (node->button == &button) return true;
    }
    return false;
  }
  // The current page must be in the list, because the walk stops only on reaching it.
  std::size_t PageIndex() const {
    std::size_t n = 0;
    for (const HelpPage* page = helpPages.first; page != helpPages.current; page = page->next) ++n;
    return n;
  }
  Player p_;
};

TEST_F(Viewer, F1ShowsThePageNextTurnsOkClosesAndReopeningKeepsThePage) {
  p_.Start({});
  // The steps below need a next page to turn to and a last page beyond it, so a shorter help ends
  // the test here.
  ASSERT_GE(PageCount(), 3) << "the built help has pages to turn";
  // Function keys have no character, so the code is 0 and the scan code carries the key.
  p_.Key(0, pc::scan::kF1);
  EXPECT_EQ(coreState.openDialog, 1);
  EXPECT_EQ(scrollTop, 330);
  EXPECT_TRUE(helpButton.latched);
  // While the viewer is open its panel button looks held down and takes no presses.
  EXPECT_EQ(helpButton.enabledLevel, 0);
  EXPECT_EQ(helpOkButton.enabledLevel, 1);
  EXPECT_EQ(helpPreviousButton.enabledLevel, 0) << "on the first page";
  EXPECT_EQ(helpNextButton.enabledLevel, 1);
  EXPECT_EQ(p_.Pixel(30, 540), 4) << "the title's row, left of it";
  EXPECT_EQ(p_.Pixel(15, 555), 5) << "the sunken panel's edge";

  p_.Click(kNextX, kButtonY);
  EXPECT_EQ(PageIndex(), 1u);
  EXPECT_EQ(helpPreviousButton.enabledLevel, 1);
  p_.Click(kOkX, kButtonY);
  EXPECT_EQ(coreState.openDialog, 0);
  EXPECT_FALSE(Registered(helpOkButton));
  EXPECT_FALSE(Registered(helpNextButton));
  EXPECT_FALSE(helpButton.latched);
  EXPECT_EQ(helpButton.enabledLevel, 1);

  // Reopened with the mouse this time, to show that the button works again and that the page is
  // kept apart from the dialog's opening and closing.
  p_.Click(kHelpX, kHelpY);
  EXPECT_EQ(coreState.openDialog, 1);
  EXPECT_EQ(PageIndex(), 1u) << "the page left open";
  EXPECT_EQ(helpPreviousButton.enabledLevel, 1);
  p_.Click(kPrevX, kButtonY);
  EXPECT_EQ(PageIndex(), 0u);
  EXPECT_EQ(helpPreviousButton.enabledLevel, 0);

  // To the last page: Next goes grey there.
  while (helpNextButton.enabledLevel == 1) p_.Click(kNextX, kButtonY);
  EXPECT_EQ(helpPages.current->next, nullptr);
  EXPECT_EQ(static_cast<int>(PageIndex()), PageCount() - 1);

  // Another dialog taking the area removes the viewer's buttons and gives "Help" back.
  CloseDialog();
  EXPECT_FALSE(Registered(helpOkButton));
  EXPECT_FALSE(Registered(helpPreviousButton));
  EXPECT_EQ(helpButton.enabledLevel, 1);

  // F1 again closes it as "Ok" does: without a mouse, the only way out.
  p_.Key(0, pc::scan::kF1);
  ASSERT_EQ(coreState.openDialog, 1);
  p_.Key(0, pc::scan::kF1);
  EXPECT_EQ(coreState.openDialog, 0);
  EXPECT_FALSE(Registered(helpOkButton));
  EXPECT_FALSE(helpButton.latched);
  EXPECT_EQ(helpButton.enabledLevel, 1);
  EXPECT_NE(p_.Pixel(15, 555), 5) << "the sample list in the viewer's place";
}

TEST_F(Viewer, WithOnePageBothTurnsAreGrey) {
  p_.t().SetProgram({});
  // The file has to be written before StartProgram and OpenHelp run, because the viewer's pages
  // come from it.
  p_.t().root().Write("ONDASCOP.EXE", ProgramFile(HelpData({Page({"Only page"})})));
  StartProgram();
  OpenHelp();
  // The only page is both the first and the last, so neither direction is open.
  EXPECT_EQ(helpPreviousButton.enabledLevel, 0);
  EXPECT_EQ(helpNextButton.enabledLevel, 0);
}

TEST_F(Viewer, ThePictureModeHidesTheViewerAndItsRedrawShowsItAgain) {
  p_.Start({});
  p_.Key(0, pc::scan::kF1);
  // Turning to the second page enables Previous, which lets the check after the redraw tell a kept
  // page from a return to the first.
  p_.Click(kNextX, kButtonY);
  p_.Key('z');
  ASSERT_TRUE(coreState.pictureMode);
  p_.Key(0, pc::scan::kF1);
  EXPECT_TRUE(coreState.pictureMode) << "F1 rests over the picture";
  // The place matters: a click that leaves the picture also acts on a display lying under it.
  p_.Click(20, 420);  // over no display
  ASSERT_FALSE(coreState.pictureMode);
  EXPECT_EQ(coreState.openDialog, 1);
  EXPECT_EQ(p_.Pixel(15, 555), 5) << "the viewer's panel is drawn again";
  EXPECT_EQ(helpOkButton.enabledLevel, 1);
  EXPECT_EQ(helpPreviousButton.enabledLevel, 1);
  // "Ok" must still close the viewer, so the redraw has to bring back a working button and not
  // just its picture.
  p_.Click(kOkX, kButtonY);
  EXPECT_EQ(coreState.openDialog, 0);
}

}  // namespace
