/*
 * Turns the mouse driver's callbacks into latched state in mouseState that other code polls later.
 * MouseEventHandler reads the position and passes an event to one of three steps (press, release
 * or move), which update flags and positions and call the handler registered for them. The Take
 * functions use flags up, while MouseDown and the Inside tests only look. MouseReset wipes the
 * state, registered handlers included, so handlers have to be set after it.
 */
#include "gfx/mouse.h"

#include "foundation/services.h"
#include "pc/program_interface.h"

MouseState mouseState;

namespace {

constexpr std::uint8_t kDoubleClickTicks = 5;  // about 0.27 s

// Both sides promote to int, so a negative position stays below the bounds instead of wrapping.
// With x1 = 10 and x2 = 20, x passes from 11 to 19.
bool StrictlyInside(std::int16_t x, std::int16_t y, std::uint16_t x1, std::uint16_t y1,
                    std::uint16_t x2, std::uint16_t y2) {
  return x1 < x && x < x2 && y1 < y && y < y2;
}

void PressStep() {
  const std::uint32_t now = BiosTickCount();
  // Ticks since the last press. A negative difference (the count wrapped at midnight or the
  // clock was set back) is not a double click: it would swallow a plain press.
  const auto elapsed = static_cast<std::int32_t>(now - mouseState.lastPressTime);
  // With 5 ticks, a press at 104 after one at 100 is a double click and one at 105 is not. A
  // double click leaves pressX and pressY alone and skips the press handler.
  if (elapsed >= 0 && elapsed < mouseState.doubleClickTicks) {
    mouseState.doubleClicked = true;
    mouseState.released = false;
  } else {
    mouseState.pressX = mouseState.eventX;
    mouseState.pressY = mouseState.eventY;
    mouseState.doubleClicked = false;
    mouseState.released = false;
    if (mouseState.pressHandler != nullptr) {
      mouseState.pressHandler(mouseState.pressX, mouseState.pressY, mouseState.eventMask);
    }
  }
  // Set after the handler has run, so the handler still sees the old pressed flag and time. Double
  // clicks store the time too: a third quick press is a double click again.
  mouseState.pressed = true;
  mouseState.pressUnseen = true;
  mouseState.lastPressTime = now;
}

void ReleaseStep() {
  mouseState.releaseX = mouseState.eventX;
  mouseState.releaseY = mouseState.eventY;
  // The handler runs while pressed is still set and released is not yet.
  if (mouseState.releaseHandler != nullptr) {
    mouseState.releaseHandler(mouseState.releaseX, mouseState.releaseY, mouseState.eventMask);
  }
  mouseState.pressed = false;
  mouseState.released = true;
}

void MoveStep() {
  // A drag takes the press position along, so PressInside tests where the pointer is now, not
  // where the button went down.
  if (mouseState.pressed) {
    mouseState.pressX = mouseState.eventX;
    mouseState.pressY = mouseState.eventY;
  }
  if (mouseState.moveHandler != nullptr) {
    mouseState.moveHandler(mouseState.eventX, mouseState.eventY);
  }
}

}  // namespace

void InitMouse() {
  mouseState = MouseState{};
  mouseState.doubleClickTicks = kDoubleClickTicks;
}

std::int16_t MouseReset() {
  const auto status = static_cast<std::int16_t>(pc::mouse::Reset());
  // Cleared before the event handler is installed, so that no event of the new session is wiped.
  mouseState = MouseState{};
  mouseState.doubleClickTicks = kDoubleClickTicks;
  pc::mouse::SetEventHandler(kMouseEvents, MouseEventHandler);
  return status;
}

void MouseShow() {
  // Not a count: a single show clears the flag after several hides. Nesting is left to the show
  // and hide handlers.
  mouseState.hiddenFlag = false;
  if (mouseState.showHandler != nullptr) {
    mouseState.showHandler();
  } else {
    pc::mouse::ShowCursor();
  }
}

void MouseHide() {
  mouseState.hiddenFlag = true;
  if (mouseState.hideHandler != nullptr) {
    mouseState.hideHandler();
  } else {
    pc::mouse::HideCursor();
  }
}

bool MouseIsHidden() {
  return mouseState.hiddenFlag;
}

void MouseGetPosition(std::int16_t& x, std::int16_t& y) {
  const pc::mouse::Status status = pc::mouse::GetStatus();
  x = status.x;
  y = status.y;
}

std::uint16_t MouseGetButtons() {
  return pc::mouse::GetStatus().buttons;
}

void MouseSetPosition(std::int16_t x, std::int16_t y) {
  if (mouseState.moveHandler != nullptr) mouseState.moveHandler(x, y);
  pc::mouse::SetPosition(x, y);
}

void MouseSetMickeys(std::uint16_t horizontal, std::uint16_t vertical) {
  pc::mouse::SetMickeyRatio(horizontal, vertical);
}

void MouseSetRange(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  pc::mouse::SetHorizontalRange(x1, x2);
  pc::mouse::SetVerticalRange(y1, y2);
  mouseState.range = MouseRange{x1, y1, x2, y2};
}

void MouseLoadRange(const MouseRange& range) {
  mouseState.range = range;
  MouseSetRange(range.x1, range.y1, range.x2, range.y2);
}

MouseRange MouseSaveRange() {
  return mouseState.range;
}

void MouseDisableEvents() {
  // An empty condition mask selects no events; flags already latched stay until they are taken.
  pc::mouse::SetEventHandler(0, MouseEventHandler);
}

void MouseEnableEvents() {
  pc::mouse::SetEventHandler(kMouseEvents, MouseEventHandler);
}

bool MouseInside(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetPosition(x, y);
  return StrictlyInside(x, y, x1, y1, x2, y2);
}

bool PressInside(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  return (mouseState.pressed || mouseState.pressUnseen) &&
         StrictlyInside(mouseState.pressX, mouseState.pressY, x1, y1, x2, y2);
}

bool ReleaseInside(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  return mouseState.released &&
         StrictlyInside(mouseState.releaseX, mouseState.releaseY, x1, y1, x2, y2);
}

bool MouseDown() {
  return mouseState.pressed;
}

// A tap leaves both its press and its release latched. Where both matter, TakePress has to be
// called first, because this call drops the press along with the release.
bool TakeRelease() {
  const bool released = mouseState.released;
  if (released) {
    mouseState.pressed = false;
    mouseState.pressUnseen = false;
  }
  mouseState.released = false;
  return released;
}

bool TakePress() {
  const bool press = mouseState.pressed || mouseState.pressUnseen;
  // Only the unseen mark is used up; pressed stays, so a held button answers true at each poll.
  mouseState.pressUnseen = false;
  return press;
}

bool TakeDoubleClick() {
  const bool doubleClicked = mouseState.doubleClicked;
  mouseState.doubleClicked = false;
  return doubleClicked;
}

// An unseen press needs no test of its own: its release sets released, and TakeRelease clears both
// together.
bool MouseEventPending() {
  return mouseState.doubleClicked || mouseState.released || mouseState.pressed;
}

// lastPressTime survives, so a press soon afterwards can still complete a double click.
void ClearMouseEvents() {
  mouseState.pressed = false;
  mouseState.pressUnseen = false;
  mouseState.released = false;
  mouseState.doubleClicked = false;
}

void SetPressHandler(MouseButtonHandler handler) {
  mouseState.pressHandler = handler;
}
void SetReleaseHandler(MouseButtonHandler handler) {
  mouseState.releaseHandler = handler;
}
void SetMoveHandler(MouseMoveHandler handler) {
  mouseState.moveHandler = handler;
}
void SetHideHandler(MouseHandler handler) {
  mouseState.hideHandler = handler;
}
void SetShowHandler(MouseHandler handler) {
  mouseState.showHandler = handler;
}

void MouseEventHandler(std::uint16_t condition, std::uint16_t, std::int16_t, std::int16_t) {
  mouseState.eventMask = condition;
  MouseGetPosition(mouseState.eventX, mouseState.eventY);
  // One step per event, presses first: a condition with both a press and a release bit runs
  // PressStep alone. Left and right share the same flags, so releasing either button ends the
  // press.
  if ((condition & (kMouseLeftPressed | kMouseRightPressed)) != 0) {
    PressStep();
  } else if ((condition & (kMouseLeftReleased | kMouseRightReleased)) != 0) {
    ReleaseStep();
  } else if ((condition & kMouseMoved) != 0) {
    MoveStep();
  }
}
