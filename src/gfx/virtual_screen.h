#pragma once

// The 640 × 810 drawing surface in the display planes, of which 480 rows are shown from
// `scrollTop` by moving the CRT controller's start address; nothing is ever copied.

#include <cstdint>

struct VirtualScreen {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 810;        // rows that can be shown
  static constexpr int kBytesPerRow = 80;    // fixed, whatever the mode's column count
  static constexpr int kRowsInPlanes = 819;  // whole rows in 64 KiB
  static constexpr int kVisibleRows = 480;
  static constexpr int kMaxScrollTop = kHeight - kVisibleRows;  // 330
};

// The row shown on the first display line, 0..330.
extern std::int16_t scrollTop;

// Polls input status 1 until vertical retrace; inside a retrace it returns at once.
void WaitVerticalRetrace();
// Start address := 80 · row.
void SetDisplayStart(std::uint16_t row);
// Pushes the view when the pointer, moving from row previousY to row y, is below display row
// 460 going down or above display row 20 going up.
void FollowCursor(std::int16_t y, std::int16_t previousY);
