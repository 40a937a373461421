#pragma once

// The program's side of the mouse driver: latched press, release and double-click flags that
// the main loop and the widgets poll, and the handlers the driver's events are forwarded to.

#include <cstdint>

using MouseButtonHandler = void (*)(std::int16_t x, std::int16_t y, std::uint16_t mask);
using MouseMoveHandler = void (*)(std::int16_t x, std::int16_t y);
using MouseHandler = void (*)();

// The pointer's range as last given to MouseSetRange (8 bytes, in this order).
struct MouseRange {
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::int16_t x2 = 0;
  std::int16_t y2 = 0;
  bool operator==(const MouseRange&) const = default;
};

struct MouseState {
  bool pressed = false;  // by every press, cleared by a release
  // By every press, until the program has polled it (ClearMouseEvents, TakeRelease, TakePress):
  // a tap's release comes before the next poll, and the press must still count.
  bool pressUnseen = false;
  bool released = false;       // by a release, cleared by a press
  bool doubleClicked = false;  // a press within doubleClickTicks of the one before
  std::int16_t pressX = 0;     // the last single press; follows the pointer while held
  std::int16_t pressY = 0;
  std::int16_t releaseX = 0;
  std::int16_t releaseY = 0;
  std::uint32_t lastPressTime = 0;  // BIOS tick count
  std::uint8_t doubleClickTicks = 5;
  MouseRange range;
  bool hiddenFlag = false;
  std::int16_t eventX = 0;  // read in the current event
  std::int16_t eventY = 0;
  std::uint16_t eventMask = 0;
  MouseButtonHandler pressHandler = nullptr;
  MouseButtonHandler releaseHandler = nullptr;
  MouseMoveHandler moveHandler = nullptr;
  MouseHandler hideHandler = nullptr;
  MouseHandler showHandler = nullptr;
};

extern MouseState mouseState;

// Condition bits of the driver's events.
constexpr std::uint16_t kMouseMoved = 0x01;
constexpr std::uint16_t kMouseLeftPressed = 0x02;
constexpr std::uint16_t kMouseLeftReleased = 0x04;
constexpr std::uint16_t kMouseRightPressed = 0x08;
constexpr std::uint16_t kMouseRightReleased = 0x10;
constexpr std::uint16_t kMouseEvents = 0x1F;

// Start-up: no flags, no handlers, the double-click interval.
void InitMouse();
// Resets the driver and the state and installs MouseEventHandler; answers the driver's
// status (-1 present, 0 absent).
std::int16_t MouseReset();
void MouseShow();
void MouseHide();
bool MouseIsHidden();
void MouseGetPosition(std::int16_t& x, std::int16_t& y);
std::uint16_t MouseGetButtons();
// The move handler sees the new position first, then the driver does.
void MouseSetPosition(std::int16_t x, std::int16_t y);
void MouseSetMickeys(std::uint16_t horizontal, std::uint16_t vertical);
void MouseSetRange(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void MouseLoadRange(const MouseRange& range);
MouseRange MouseSaveRange();
void MouseDisableEvents();
void MouseEnableEvents();

// Strictly inside: the bounds never count. Bounds are unsigned, positions signed.
bool MouseInside(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
// A press not yet polled counts, also once its button is up again.
bool PressInside(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
bool ReleaseInside(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
bool MouseDown();
// True once per release; it also ends the press.
bool TakeRelease();
// While the button is down, and once for a press whose release came before this poll.
bool TakePress();
bool TakeDoubleClick();
bool MouseEventPending();
void ClearMouseEvents();

void SetPressHandler(MouseButtonHandler handler);
void SetReleaseHandler(MouseButtonHandler handler);
void SetMoveHandler(MouseMoveHandler handler);
void SetHideHandler(MouseHandler handler);
void SetShowHandler(MouseHandler handler);

// What the driver calls (condition bits, buttons, position; the position is read afresh).
void MouseEventHandler(std::uint16_t condition, std::uint16_t buttons, std::int16_t x,
                       std::int16_t y);
