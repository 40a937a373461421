#pragma once

// Boxed lists the dialogs poll while open: a ChoiceList (round markers, exactly one item
// selected), a CheckList (square marks, each item on or off) and a ColourGrid (colour cells,
// one selected). Item texts come as one text with '\' between the items.

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/short_string.h"

constexpr std::size_t kMaxListItems = 15;
constexpr std::size_t kMaxItemLength = 80;

struct ChoiceList {
  std::uint8_t colour = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::array<ShortString, kMaxListItems> items{};
  std::uint16_t width = 0;
  std::uint8_t count = 0;
  std::uint8_t selected = 0;  // 1-based
  std::uint8_t lineHeight = 0;
  bool active = false;
};

using CheckSet = std::array<std::uint8_t, 32>;  // bit k: item k checked

struct CheckList {
  std::uint8_t colour = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::array<ShortString, kMaxListItems> items{};
  std::uint16_t width = 0;
  std::uint8_t count = 0;
  std::uint8_t lineHeight = 0;
  CheckSet checked{};
  bool active = false;
};

struct ColourGrid {
  std::uint8_t frameColour = 0;
  std::uint8_t selectionColour = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t cellWidth = 0;
  std::uint8_t cellHeight = 0;
  std::uint8_t columns = 0;
  std::uint8_t rows = 0;
  std::int8_t framedCell = -1;
  std::uint8_t selectedCell = 0;  // 0-based, row by row
  bool active = false;
};

// The colour shown in grid cell i.
extern std::array<std::uint8_t, 16> cellColour;

// Start-up: cell i shows colour i.
void InitChoiceLists();

inline bool Checked(const CheckSet& set, std::uint8_t item) {
  return (set[item / 8] >> (item % 8) & 1) != 0;
}

// A selection outside 1..count is taken as its nearest end, so that one marker is always set.
void CreateChoiceList(std::uint8_t selected, std::uint16_t x, std::uint16_t y,
                      std::string_view items, std::uint8_t colour, ChoiceList& list);
bool ChoiceListClicked(ChoiceList& list);
void SetChoice(std::uint8_t item, ChoiceList& list);
std::uint8_t GetChoice(const ChoiceList& list);

void CreateCheckList(const CheckSet& initial, std::uint16_t x, std::uint16_t y,
                     std::string_view items, std::uint8_t colour, CheckList& list);
bool CheckListClicked(CheckList& list);
void CheckListBits(CheckSet& destination, const CheckList& list);

void CreateColourGrid(std::uint8_t selected, std::uint16_t x, std::uint16_t y, std::uint8_t columns,
                      std::uint8_t rows, std::uint8_t cellWidth, std::uint8_t cellHeight,
                      std::uint8_t frameColour, std::uint8_t selectionColour, ColourGrid& grid);
// A cell beyond the grid is ignored.
void SelectColourCell(std::uint8_t cell, ColourGrid& grid);
bool ColourGridClicked(ColourGrid& grid);
std::uint8_t ColourGridValue(const ColourGrid& grid);
