#pragma once

// The file selector's list: its entries, how they are named and ordered, how the list moves
// through its 14 rows and where the scroll bar's thumb stands. No drawing here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/short_string.h"

constexpr std::size_t kDirEntryNameLength = 12;
constexpr std::uint8_t kDirectoryAttribute = 0x10;
constexpr std::size_t kSelectorRows = 14;

// One entry (14 bytes): a length byte and 12 characters of name, lower case, padded with
// spaces; a directory's name is followed by a backslash when it fits. The attribute, not the
// backslash, tells a directory (a 12-character directory name has no room for it).
struct DirEntry {
  std::uint8_t length = 0;
  std::array<char, kDirEntryNameLength> name{};
  std::uint8_t attribute = 0;

  std::string_view View() const { return std::string_view(name.data(), length); }
  bool IsDirectory() const { return (attribute & kDirectoryAttribute) != 0; }
  // The name without its padding and without a directory's backslash.
  std::string_view Bare() const;
};
static_assert(sizeof(DirEntry) == 14);

// An entry as DOS found it: name and attribute.
DirEntry MakeDirEntry(std::string_view dosName, std::uint8_t attribute);
// Directories first, then files; by name in plain character order within each kind.
bool DirEntryBefore(const DirEntry& a, const DirEntry& b);

// ASCII letters and two national pairs: ñ A4h / Ñ A5h and ç 87h / Ç 80h.
void LowerName(std::string& text);
void UpperName(std::string& text);
void LowerName(ShortString& text);
void UpperName(ShortString& text);

// Where the list stands: `top` is the entry in the first row (from 1), `row` the highlighted
// row (0..13); the selected entry is top + row.
struct ListPosition {
  std::size_t count = 0;
  std::size_t top = 1;
  std::size_t row = 0;

  std::size_t Selected() const { return top + row; }
};

// What a movement changed: nothing, the highlight, or the rows shown (a full redraw).
enum class ListChange { kNone, kHighlight, kFull };

ListChange LineUp(ListPosition& list);
ListChange LineDown(ListPosition& list);
ListChange PageUp(ListPosition& list);
ListChange PageDown(ListPosition& list);
// The row under the pointer, highlighted when it holds an entry.
ListChange PointAtRow(ListPosition& list, std::size_t row);

// The scroll bar's thumb: its height and the row of its centre, relative to the window's top.
struct ThumbGeometry {
  int height = 0;
  int centre = 0;

  int HalfHeight() const { return (height + 1) / 2; }
  bool operator==(const ThumbGeometry&) const = default;
};
ThumbGeometry Thumb(const ListPosition& list);

// A path line's text as it fits `maxWidth` pixels of the current font: the path, or "... "
// followed by as much of its end as fits.
ShortString FitPathLine(const std::string& path, int maxWidth);
