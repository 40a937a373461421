/*
 * Holds the file selector's logic without drawing. MakeDirEntry turns names into fixed-width
 * entries that DirEntryBefore can order. The movement functions change a ListPosition and return
 * how much must be redrawn, keeping the selection within the count; Thumb derives the scroll bar
 * from the same position. FitPathLine shortens a path from the front, measuring in the current
 * font, so the font must be selected first.
 */
#include "screens/selector_list.h"

#include <algorithm>

#include "gfx/fonts.h"

namespace {

constexpr std::size_t kLastRow = kSelectorRows - 1;
// The track between the two arrow buttons, and the thumb's height over a short list.
constexpr int kTrackRows = 170;
constexpr int kFullThumb = 169;
constexpr int kMinThumb = 2;
constexpr char kEllipsis[] = "... ";

char Lower(char c) {
  // Where char is signed, codes from 80h up are negative and would not equal constants such as
  // 0xA5; hence the unsigned copy.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u - 'A' + 'a');
  if (u == 0xA5) return static_cast<char>(0xA4);
  if (u == 0x80) return static_cast<char>(0x87);
  return c;
}

char Upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  if (u == 0xA4) return static_cast<char>(0xA5);
  if (u == 0x87) return static_cast<char>(0x80);
  return c;
}

}  // namespace

std::string_view DirEntry::Bare() const {
  std::string_view text = View();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (IsDirectory() && !text.empty() && text.back() == '\\') text.remove_suffix(1);
  return text;
}

// The backslash goes on before the cut to 12, so a 12-character directory name loses it. Padding
// makes the length always 12: directory GAMES becomes "games\" and six spaces.
DirEntry MakeDirEntry(std::string_view dosName, std::uint8_t attribute) {
  std::string name(dosName);
  if ((attribute & kDirectoryAttribute) != 0) name += '\\';
  if (name.size() > kDirEntryNameLength) name.resize(kDirEntryNameLength);
  LowerName(name);
  name.resize(kDirEntryNameLength, ' ');
  DirEntry entry;
  entry.length = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), entry.name.begin());
  entry.attribute = attribute;
  return entry;
}

bool DirEntryBefore(const DirEntry& a, const DirEntry& b) {
  if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
  // string_view compares characters as unsigned, so the national letters sort after z.
  return a.View() < b.View();
}

void LowerName(std::string& text) {
  std::transform(text.begin(), text.end(), text.begin(), Lower);
}
void UpperName(std::string& text) {
  std::transform(text.begin(), text.end(), text.begin(), Upper);
}
void LowerName(ShortString& text) {
  std::string s = text.Str();
  LowerName(s);
  text.Assign(s);
}
void UpperName(ShortString& text) {
  std::string s = text.Str();
  UpperName(s);
  text.Assign(s);
}

ListChange LineUp(ListPosition& list) {
  if (list.row > 0) {
    --list.row;
    return ListChange::kHighlight;
  }
  if (list.top > 1) {
    --list.top;
    return ListChange::kFull;
  }
  return ListChange::kNone;
}

ListChange LineDown(ListPosition& list) {
  // Also stops an empty list, where the selection is 1 and the count 0.
  if (list.Selected() >= list.count) return ListChange::kNone;
  if (list.row < kLastRow) {
    ++list.row;
    return ListChange::kHighlight;
  }
  ++list.top;
  return ListChange::kFull;
}

ListChange PageUp(ListPosition& list) {
  // Above 14, subtracting a page leaves at least 1; a smaller top goes to 1 below, since the
  // unsigned value would wrap.
  if (list.top > kSelectorRows) {
    list.top -= kSelectorRows;
    return ListChange::kFull;
  }
  if (list.top > 1) {
    list.top = 1;
    return ListChange::kFull;
  }
  if (list.row > 0) {
    list.row = 0;
    return ListChange::kHighlight;
  }
  return ListChange::kNone;
}

// With 50 entries, top goes 1, 15, 29, then 37, where the last page shows entries 37 to 50. A
// further call moves the highlight to the last entry, row 13. The Selected() test keeps count -
// top from wrapping on an empty list.
ListChange PageDown(ListPosition& list) {
  if (list.top + 2 * kSelectorRows < list.count) {
    list.top += kSelectorRows;
    return ListChange::kFull;
  }
  const std::size_t before = list.top;
  if (list.count > kSelectorRows) list.top = list.count - kLastRow;
  if (list.top != before) return ListChange::kFull;
  if (list.Selected() <= list.count && list.row != list.count - list.top) {
    list.row = list.count - list.top;
    return ListChange::kHighlight;
  }
  return ListChange::kNone;
}

ListChange PointAtRow(ListPosition& list, std::size_t row) {
  if (row > kLastRow || list.top + row > list.count || row == list.row) {
    return ListChange::kNone;
  }
  list.row = row;
  return ListChange::kHighlight;
}

ThumbGeometry Thumb(const ListPosition& list) {
  // Returning here for short lists also keeps the divisors below from being zero.
  if (list.count <= kSelectorRows) return ThumbGeometry{kFullThumb, 160};
  // 14 × 169 over the count, rounded, then even; never thinner than can be seen.
  auto height = static_cast<int>((2 * 14 * kFullThumb + list.count) / (2 * list.count));
  height -= height % 2;
  height = std::max(height, kMinThumb);
  const std::uint64_t travel = static_cast<std::uint64_t>(kTrackRows - height);
  const std::uint64_t steps = list.count - 1;
  const std::uint64_t selected = std::min(list.Selected(), list.count) - 1;
  // Rounded to nearest. With 28 entries the height is 85, made even as 84, and the travel 86: the
  // centre runs from 117 at the first entry to 203 at the last.
  const auto offset = static_cast<int>((2 * travel * selected + steps) / (2 * steps));
  return ThumbGeometry{height, 75 + height / 2 + offset};
}

ShortString FitPathLine(const std::string& path, int maxWidth) {
  if (path.size() <= ShortString::kCapacity && TextWidth(ShortString(path)) <= maxWidth) {
    return ShortString(path);
  }
  const std::size_t room = ShortString::kCapacity - (sizeof(kEllipsis) - 1);
  // Starts with the longest tail that fits the string's capacity beside the ellipsis, then drops
  // one more leading character until the width fits. If no tail does, the ellipsis stands alone.
  std::size_t drop = path.size() > room ? path.size() - room : 1;
  for (; drop < path.size(); ++drop) {
    ShortString candidate(kEllipsis);
    candidate.Append(std::string_view(path).substr(drop));
    if (TextWidth(candidate) <= maxWidth) return candidate;
  }
  return ShortString(kEllipsis);
}
