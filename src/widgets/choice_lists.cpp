/*
 * Paints three kinds of selection widgets and turns recorded mouse presses and releases into new
 * selections. Creating one stores its geometry in the caller's record and draws the whole widget;
 * a later poll tests the mouse record against that geometry, works out the item or cell, updates
 * the record and repaints the marks. Drawing and hit testing use matching offsets, so a change to
 * one needs the same change in the other. InitChoiceLists must run before a colour grid is drawn.
 */
#include "widgets/choice_lists.h"

#include <algorithm>

#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"

// All zero until InitChoiceLists runs. Grids read it again when a selection moves and when their
// value is asked for.
std::array<std::uint8_t, 16> cellColour{};

namespace {

using S = std::int16_t;

struct ListBox {
  std::uint16_t x, y, width;
  std::uint8_t count, lineHeight;
};

// Splits the item text; items past the record's room are dropped, each item is cut to its room.
template <typename List>
void TakeItems(std::string_view text, List& list) {
  // Empty text skips the loop and leaves no items and width 0. Two separators in a row give an
  // empty item.
  list.count = 0;
  list.width = 0;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool last = i + 1 == text.size();
    if (c != '\\' && !last) {
      current += c;
      continue;
    }
    if (last) current += c;
    if (list.count < kMaxListItems) {
      ShortString& item = list.items[list.count];
      item.Assign(std::string_view(current).substr(0, kMaxItemLength));
      ++list.count;
      list.width = std::max<std::uint16_t>(list.width, static_cast<std::uint16_t>(TextWidth(item)));
    }
    current.clear();
  }
  // Rounded up to a multiple of 10: 47 becomes 50, 50 stays 50.
  list.width = static_cast<std::uint16_t>((list.width + 9) / 10 * 10);
}

template <typename List>
void DrawBox(const List& list) {
  const auto x = static_cast<S>(list.x);
  const auto y = static_cast<S>(list.y);
  const auto right = static_cast<S>(list.x + list.width + 33);
  const auto bottom = static_cast<S>(list.y + list.lineHeight * list.count + 9);
  MouseHide();
  FillBox(x, y, right, bottom, list.colour);
  FrameBox(x, y, right, bottom, 0);
  for (std::uint8_t k = 1; k <= list.count; ++k) {
    DrawText(static_cast<S>(x + 26), static_cast<S>(y + list.lineHeight * (k - 1) + 5),
             list.items[k - 1], 0);
  }
  MouseShow();
}

// The centre row of item k's marker: y + 3 + L × (k − ½), halves rounded up.
template <typename List>
S MarkerRow(const List& list, std::uint8_t k) {
  return static_cast<S>(list.y + 3 + (list.lineHeight * (2 * k - 1) + 1) / 2);
}

template <typename List>
bool InClickArea(const List& list,
                 bool (*inside)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t)) {
  // Rows y + 5 to y + L × count + 4 are the text lines, which keeps ItemAt within 1..count: with
  // 16-row lines and 3 items the last row is y + 52, and 47 / 16 + 1 = 3.
  return inside(static_cast<std::uint16_t>(list.x + 8), static_cast<std::uint16_t>(list.y + 5),
                static_cast<std::uint16_t>(list.x + list.width + 25),
                static_cast<std::uint16_t>(list.y + list.lineHeight * list.count + 4));
}

// The item under a pointer row; 0 when the list has no lines.
template <typename List>
std::uint8_t ItemAt(const List& list, std::int16_t row) {
  if (list.lineHeight == 0) return 0;
  return static_cast<std::uint8_t>((row - list.y - 5) / list.lineHeight + 1);
}

void DrawMarkers(const ChoiceList& list) {
  const auto x = static_cast<S>(list.x);
  for (std::uint8_t k = 1; k <= list.count; ++k) {
    const S c = MarkerRow(list, k);
    // Every marker is repainted, the unselected ones in the box colour, so the old dot disappears
    // without its position being remembered.
    const std::uint8_t colour = k == list.selected ? 0 : list.colour;
    MouseHide();
    DrawCircle(static_cast<S>(x + 13), c, 5, 0);
    DrawLine(static_cast<S>(x + 12), static_cast<S>(c - 2), static_cast<S>(x + 14),
             static_cast<S>(c - 2), colour);
    for (S row = -1; row <= 1; ++row) {
      DrawLine(static_cast<S>(x + 11), static_cast<S>(c + row), static_cast<S>(x + 15),
               static_cast<S>(c + row), colour);
    }
    DrawLine(static_cast<S>(x + 12), static_cast<S>(c + 2), static_cast<S>(x + 14),
             static_cast<S>(c + 2), colour);
    MouseShow();
  }
}

void DrawMarks(const CheckList& list) {
  const auto x = static_cast<S>(list.x);
  for (std::uint8_t k = 1; k <= list.count; ++k) {
    const S c = MarkerRow(list, k);
    // An unchecked item gets the same cross in the box colour, which wipes an earlier one. The
    // cross stays inside the frame, so the frame survives.
    const std::uint8_t colour = Checked(list.checked, k) ? 0 : list.colour;
    MouseHide();
    FrameBox(static_cast<S>(x + 8), static_cast<S>(c - 5), static_cast<S>(x + 18),
             static_cast<S>(c + 5), 0);
    DrawLine(static_cast<S>(x + 9), static_cast<S>(c - 4), static_cast<S>(x + 17),
             static_cast<S>(c + 4), colour);
    DrawLine(static_cast<S>(x + 9), static_cast<S>(c + 4), static_cast<S>(x + 17),
             static_cast<S>(c - 4), colour);
    MouseShow();
  }
}

std::uint8_t ClampedChoice(std::uint8_t item, const ChoiceList& list) {
  // An empty list has no valid item, and std::clamp with bounds 1 and 0 would be undefined.
  if (list.count == 0) return 0;
  return std::clamp<std::uint8_t>(item, 1, list.count);
}

struct Cell {
  S x1, y1, x2, y2;
  Cell Inset(S by) const {
    return Cell{static_cast<S>(x1 + by), static_cast<S>(y1 + by), static_cast<S>(x2 - by),
                static_cast<S>(y2 - by)};
  }
};

// Cells are numbered row by row: with 4 columns of 20 × 12 cells, cell 6 is column 2, row 1, at x
// + 40, y + 12. Callers check against CellCount first, so zero columns never reach the division.
Cell CellRect(const ColourGrid& grid, int i) {
  const auto x = static_cast<S>(grid.x + (i % grid.columns) * grid.cellWidth);
  const auto y = static_cast<S>(grid.y + (i / grid.columns) * grid.cellHeight);
  return Cell{x, y, static_cast<S>(x + grid.cellWidth), static_cast<S>(y + grid.cellHeight)};
}

void Frame(const Cell& cell, std::uint8_t colour) {
  FrameBox(cell.x1, cell.y1, cell.x2, cell.y2, colour);
}

int CellCount(const ColourGrid& grid) {
  return grid.columns * grid.rows;
}

}  // namespace

void InitChoiceLists() {
  for (std::uint8_t i = 0; i < cellColour.size(); ++i) cellColour[i] = i;
}

void CreateChoiceList(std::uint8_t selected, std::uint16_t x, std::uint16_t y,
                      std::string_view items, std::uint8_t colour, ChoiceList& list) {
  list.colour = colour;
  list.x = x;
  list.y = y;
  // Fixed at creation from the current font, so hit testing still fits the drawn lines after the
  // font changes.
  list.lineHeight = graphicsState.fontHeight;
  list.active = true;
  TakeItems(items, list);
  // Needs the count from TakeItems. The box comes before the markers because its fill would cover
  // them.
  list.selected = ClampedChoice(selected, list);
  DrawBox(list);
  DrawMarkers(list);
}

bool ChoiceListClicked(ChoiceList& list) {
  if (!list.active || !InClickArea(list, PressInside)) return false;
  const std::uint8_t k = ItemAt(list, mouseState.pressY);
  // The press is not taken here; a later poll that still sees it finds the item already selected
  // and reports nothing.
  if (k == 0 || k == list.selected) return false;
  list.selected = k;
  DrawMarkers(list);
  return true;
}

void SetChoice(std::uint8_t item, ChoiceList& list) {
  item = ClampedChoice(item, list);
  if (item == list.selected) return;
  list.selected = item;
  DrawMarkers(list);
}

std::uint8_t GetChoice(const ChoiceList& list) {
  return list.selected;
}

void CreateCheckList(const CheckSet& initial, std::uint16_t x, std::uint16_t y,
                     std::string_view items, std::uint8_t colour, CheckList& list) {
  list.colour = colour;
  list.x = x;
  list.y = y;
  list.lineHeight = graphicsState.fontHeight;
  list.active = true;
  list.checked = initial;
  TakeItems(items, list);
  DrawBox(list);
  DrawMarks(list);
}

bool CheckListClicked(CheckList& list) {
  if (!list.active || !InClickArea(list, ReleaseInside)) return false;
  // A toggle has to use up its release, or the next poll would flip the item back. It is taken
  // only after the area test, so a release elsewhere is left alone.
  TakeRelease();
  const std::uint8_t k = ItemAt(list, mouseState.releaseY);
  if (k == 0) return false;
  list.checked[k / 8] = static_cast<std::uint8_t>(list.checked[k / 8] ^ (1u << (k % 8)));
  DrawMarks(list);
  return true;
}

void CheckListBits(CheckSet& destination, const CheckList& list) {
  destination = list.checked;
}

void CreateColourGrid(std::uint8_t selected, std::uint16_t x, std::uint16_t y, std::uint8_t columns,
                      std::uint8_t rows, std::uint8_t cellWidth, std::uint8_t cellHeight,
                      std::uint8_t frameColour, std::uint8_t selectionColour, ColourGrid& grid) {
  // An index left in a reused record would make SelectColourCell restore a cell that was not
  // framed in this grid.
  grid.framedCell = -1;
  grid.frameColour = frameColour;
  grid.selectionColour = selectionColour;
  grid.x = x;
  grid.y = y;
  grid.columns = columns;
  grid.rows = rows;
  grid.cellWidth = cellWidth;
  grid.cellHeight = cellHeight;
  grid.active = true;
  for (int i = 0; i < CellCount(grid); ++i) {
    const Cell cell = CellRect(grid, i);
    MouseHide();
    Frame(cell, 0);
    Frame(cell.Inset(1), frameColour);
    const Cell inside = cell.Inset(2);
    FillBox(inside.x1, inside.y1, inside.x2, inside.y2, cellColour[i % cellColour.size()]);
    MouseShow();
  }
  SelectColourCell(selected, grid);
}

void SelectColourCell(std::uint8_t cell, ColourGrid& grid) {
  if (cell >= CellCount(grid)) return;
  grid.selectedCell = cell;
  // Undo the old selection: its two inner rings go back to the cell's colour, the outer one to the
  // frame colour. Choosing the framed cell again skips this.
  if (grid.framedCell >= 0 && grid.framedCell != cell) {
    const Cell old = CellRect(grid, grid.framedCell);
    const std::uint8_t colour = cellColour[grid.framedCell % cellColour.size()];
    MouseHide();
    Frame(old.Inset(3), colour);
    Frame(old.Inset(2), colour);
    Frame(old.Inset(1), grid.frameColour);
    MouseShow();
    grid.framedCell = -1;
  }
  const Cell now = CellRect(grid, cell);
  MouseHide();
  Frame(now.Inset(3), grid.frameColour);
  Frame(now.Inset(2), 0);
  Frame(now.Inset(1), grid.selectionColour);
  MouseShow();
  grid.framedCell = static_cast<std::int8_t>(cell);
}

bool ColourGridClicked(ColourGrid& grid) {
  if (!grid.active || grid.cellWidth == 0 || grid.cellHeight == 0) return false;
  if (!PressInside(grid.x, grid.y,
                   static_cast<std::uint16_t>(grid.x + grid.cellWidth * grid.columns),
                   static_cast<std::uint16_t>(grid.y + grid.cellHeight * grid.rows))) {
    return false;
  }
  // The division comes before the multiplication: with 4 columns of 20 × 12 cells, a press 45
  // right and 30 down gives 30 / 12 × 4 + 45 / 20 = 10.
  const int k = (mouseState.pressY - grid.y) / grid.cellHeight * grid.columns +
                (mouseState.pressX - grid.x) / grid.cellWidth;
  // Compared as an int, before the cast to a byte could wrap it. A press on the framed cell
  // repaints nothing but still returns true.
  if (k < CellCount(grid) && k != grid.framedCell)
    SelectColourCell(static_cast<std::uint8_t>(k), grid);
  return true;
}

std::uint8_t ColourGridValue(const ColourGrid& grid) {
  return cellColour[grid.selectedCell % cellColour.size()];
}
