#pragma once

// The file selector: a modal window with a path line, a scrolling list of directories and
// files, a scroll bar, a column of drive letters and "Ok"/"Cancel". It browses through the
// machine's DOS and answers the chosen file's full path; the caller redraws what it covered.

#include <cstddef>
#include <cstdint>

#include "foundation/short_string.h"
#include "screens/selector_list.h"

struct SelectorColours {
  std::uint8_t window = 4;
  std::uint8_t frame = 5;
  std::uint8_t field = 7;  // path line, list, drive column
  std::uint8_t track = 5;
  std::uint8_t thumb = 4;
};
extern SelectorColours selectorColours;

using SelectorIdle = void (*)();

// The window is 295 × 280 pixels from (x, y). `mask` holds a directory and a pattern and follows
// the user's moves; on cancel it gets its old value back. True when a file was chosen: then
// `result` is its full path, lower case.
bool FileSelector(std::int16_t x, std::int16_t y, ShortString& mask, ShortString& result,
                  std::uint8_t attributeSet);
// The list position the next run starts with (a top of 0 keeps the last one given), and the
// one the last run ended with.
void SetSelectorPosition(std::size_t top, std::size_t row);
void GetSelectorPosition(std::size_t& top, std::size_t& row);
// Called once a pass of the next run's loop; the run forgets it when it ends.
void SetSelectorIdle(SelectorIdle operation);
void SetSelectorColours(std::uint8_t window, std::uint8_t frame, std::uint8_t field,
                        std::uint8_t track, std::uint8_t thumb);

// The room the list block had, which is still what the window needs free to open.
constexpr std::size_t kSelectorListBytes = 5600;
inline constexpr char kReadErrorText[] = "Error reading drive ";
// A mask or a chosen path that would not fit its 255 characters.
inline constexpr char kPathTooLongText[] = " Error: Path too long.";
