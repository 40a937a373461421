// Choice lists, check lists and the colour grid: items taken from their text, the box's
// geometry, the markers, and what presses and releases do, on pixels read back from the card.
#include "widgets/choice_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "widgets/widget_fixture.h"

namespace {

using Lists = testing_support::WidgetFixture;

// The box's upper left corner; the offsets added to it in the tests are the box's own geometry.
constexpr int kX = 100;
constexpr int kY = 50;
constexpr int kListColour = 7;

TEST_F(Lists, ItemsComeFromTheTextAtMostFifteenOfAtMostEightyCharacters) {
  struct Case {
    std::string text;
    int count;
    std::string first, last;
  };
  std::string sixteen;
  // Gives the items 'b' to 'q', so with fifteen kept the last is 'p'.
  for (int i = 1; i <= 16; ++i) sixteen += (i > 1 ? "\\" : "") + std::string(1, char('a' + i));
  // Ten characters too long: the surplus is dropped and does not become an item of its own, so "y"
  // is still item 2.
  const std::string longItem(90, 'x');
  const Case cases[] = {
      {"Skip always\\Load always\\Ask", 3, "Skip always", "Ask"},
      {"Log. scale", 1, "Log. scale", "Log. scale"},
      {"", 0, "", ""},
      {sixteen, 15, "b", "p"},
      {longItem + "\\y", 2, std::string(80, 'x'), "y"},
      {"a\\", 1, "a\\", "a\\"},  // the text's last character always belongs to the last item
  };
  for (const Case& c : cases) {
    ChoiceList list;
    CreateChoiceList(1, kX, kY, c.text, kListColour, list);
    SCOPED_TRACE(c.text);
    ASSERT_EQ(list.count, c.count);
    // An empty list has no first item, and count - 1 would index before the array.
    if (c.count == 0) continue;
    EXPECT_EQ(list.items[0], c.first);
    EXPECT_EQ(list.items[c.count - 1], c.last);
    int widest = 0;
    for (int k = 0; k < c.count; ++k) widest = std::max<int>(widest, TextWidth(list.items[k]));
    // The width is the widest item rounded up to a multiple of ten: 83 gives 90, while 80 stays
    // 80.
    EXPECT_EQ(list.width, (widest + 9) / 10 * 10);
  }
}

TEST_F(Lists, TheBoxSpansItsWidthAndLinesAndAnEmptyListIsNineRowsHigh) {
  ChoiceList empty;
  CreateChoiceList(1, kX, kY, "", kListColour, empty);
  // With no items the width is 0, which leaves the fixed 33 pixels across and 9 down.
  EXPECT_EQ(Pixel(kX + 33, kY + 9), 0) << "frame corner";
  EXPECT_EQ(Pixel(kX + 34, kY + 10), kScreen);
  EXPECT_EQ(Pixel(kX + 5, kY + 5), kListColour);

  ChoiceList list;
  // Sets the line height directly, so the rows expected below follow from 16 and not from the
  // selected font.
  graphicsState.fontHeight = 16;
  CreateChoiceList(2, kX, kY + 100, "One\\Two", kListColour, list);
  const int right = kX + list.width + 33;
  // Two lines of 16 plus the fixed 9 put the bottom edge 41 rows below the top.
  EXPECT_EQ(Pixel(right, kY + 100 + 2 * 16 + 9), 0);
  EXPECT_EQ(Pixel(right + 1, kY + 100), kScreen);
}

TEST_F(Lists, MarkersSitOnTheirLinesAndOnlyTheSelectedIsFilled) {
  graphicsState.fontHeight = 16;
  ChoiceList list;
  CreateChoiceList(2, kX, kY, "One\\Two\\Three", kListColour, list);
  // Centres y + 11, y + 27, y + 43.
  EXPECT_EQ(Pixel(kX + 13, kY + 11), kListColour) << "item 1's dot erased";
  EXPECT_EQ(Pixel(kX + 13, kY + 27), 0) << "item 2's dot";
  EXPECT_EQ(Pixel(kX + 13, kY + 27 - 5), 0) << "item 2's ring";
  EXPECT_EQ(Pixel(kX + 13, kY + 43), kListColour);
}

TEST_F(Lists, APressSelectsTheItemUnderItOnceAndTheSelectedItemTakesNoPress) {
  graphicsState.fontHeight = 16;
  ChoiceList list;
  CreateChoiceList(1, kX, kY, "One\\Two\\Three", kListColour, list);
  // Item 1 is already selected, so the poll must report nothing and redraw nothing, although the
  // press is still held.
  PressAt(kX + 40, kY + 11);
  const testing_support::PlaneSnapshot before(vga());
  EXPECT_FALSE(ChoiceListClicked(list));
  EXPECT_TRUE(before.SameAs(vga()));
  // Row 44 is on item 3's line, whose centre is 11 + 2 * 16 = 43.
  MoveTo(kX + 40, kY + 44);  // the press follows the pointer while held
  EXPECT_TRUE(ChoiceListClicked(list));
  EXPECT_EQ(GetChoice(list), 3);
  EXPECT_EQ(Pixel(kX + 13, kY + 43), 0);
  EXPECT_EQ(Pixel(kX + 13, kY + 11), kListColour);
  Release();
  MoveTo(kX + 40, kY + 27);
  EXPECT_FALSE(ChoiceListClicked(list)) << "no press latched";
}

TEST_F(Lists, SelectionsOutsideTheItemsAreTakenAsTheirNearestEnd) {
  ChoiceList list;
  CreateChoiceList(0, kX, kY, "One\\Two\\Three", kListColour, list);
  EXPECT_EQ(GetChoice(list), 1);
  // Creating again on the same object replaces the old selection, and 12 becomes 3, the last item.
  CreateChoiceList(12, kX, kY, "One\\Two\\Three", kListColour, list);
  EXPECT_EQ(GetChoice(list), 3);
  SetChoice(0, list);
  EXPECT_EQ(GetChoice(list), 1);
  SetChoice(200, list);
  EXPECT_EQ(GetChoice(list), 3);
}

TEST_F(Lists, AReleaseTogglesACheckListItemAndASecondUnchecksIt) {
  graphicsState.fontHeight = 16;
  CheckList list;
  CheckSet initial{};
  // Items count from 1 and item k is bit k, so item 2 is 1 << 2 = 4 in the first byte and bit 0
  // belongs to no item.
  initial[0] = 1 << 2;  // item 2
  CreateCheckList(initial, kX, kY, "Loop\\Jumps\\Stereo", kListColour, list);
  EXPECT_EQ(Pixel(kX + 13, kY + 27), 0) << "item 2's cross";
  EXPECT_EQ(Pixel(kX + 13, kY + 11), kListColour);
  // Check lists react to the release, not the press, so a whole click is needed before the poll.
  ClickAt(kX + 40, kY + 11);
  EXPECT_TRUE(CheckListClicked(list));
  CheckSet bits{};
  CheckListBits(bits, list);
  EXPECT_TRUE(Checked(bits, 1));
  EXPECT_TRUE(Checked(bits, 2));
  EXPECT_EQ(Pixel(kX + 13, kY + 11), 0);
  // The poll uses the release up; if it did not, a second poll would toggle the item back.
  EXPECT_FALSE(CheckListClicked(list)) << "the release was taken";
  ClickAt(kX + 40, kY + 11);
  EXPECT_TRUE(CheckListClicked(list));
  CheckListBits(bits, list);
  EXPECT_FALSE(Checked(bits, 1));
  EXPECT_EQ(Pixel(kX + 13, kY + 11), kListColour);
}

TEST_F(Lists, AListNeverCreatedTakesNoClick) {
  ChoiceList choice;
  CheckList check;
  ColourGrid grid;
  // The press is left held while the two lists that react to presses are polled; the check list is
  // polled after the release it reacts to.
  PressAt(5, 5);
  EXPECT_FALSE(ChoiceListClicked(choice));
  EXPECT_FALSE(ColourGridClicked(grid));
  Release();
  EXPECT_FALSE(CheckListClicked(check));
}

TEST_F(Lists, TheColourGridSelectsTheCellUnderAPressAndIgnoresCellsBeyondIt) {
  // Each cell gets its own number as colour, so a pixel tells which cell it belongs to.
  for (std::uint8_t i = 0; i < 16; ++i) cellColour[i] = i;
  ColourGrid grid;
  // Four columns and two rows of cells 20 wide and 25 high, numbered from 0 along the rows: cell 6
  // is column 2 of row 1, since 4 * 1 + 2 = 6.
  CreateColourGrid(1, kX, kY, 4, 2, 20, 25, 0, 15, grid);
  // Cell 1 framed: inset 1 selection colour, 2 black, 3 frame colour; inside its own colour.
  EXPECT_EQ(Pixel(kX + 20 + 1, kY + 10), 15);
  EXPECT_EQ(Pixel(kX + 20 + 2, kY + 10), 0);
  EXPECT_EQ(Pixel(kX + 20 + 10, kY + 10), 1);
  // A press on cell 6's border row that still lies inside the grid's rectangle.
  PressAt(kX + 2 * 20 + 5, kY + 25);
  EXPECT_TRUE(ColourGridClicked(grid));
  EXPECT_EQ(grid.selectedCell, 6);
  EXPECT_EQ(ColourGridValue(grid), 6);
  // Taking the frame off restores black at inset 1 and the cell's own colour at inset 3.
  EXPECT_EQ(Pixel(kX + 20 + 1, kY + 10), 0) << "cell 1 unframed";
  EXPECT_EQ(Pixel(kX + 20 + 3, kY + 10), 1);
  Release();
  // The eight cells are 0 to 7, so 8 is the first number outside. The grid ignores it, whereas a
  // choice list takes the nearest item.
  SelectColourCell(8, grid);
  EXPECT_EQ(grid.selectedCell, 6) << "a cell beyond the grid";
  EXPECT_EQ(grid.framedCell, 6);
}

}  // namespace
