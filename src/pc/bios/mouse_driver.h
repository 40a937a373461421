#pragma once

#include <cstdint>

#include <deque>
#include <functional>
#include <utility>
#include "pc/program_types.h"

#include "pc/board/processor.h"
#include "pc/board/scheduler.h"
#include "pc/board/virtual_time.h"
#include "pc/video/video_bios.h"

namespace pc {

// The mouse driver's services (interrupt 33h) and the mouse behind them. The host feeds it
// pointer movement and button changes; the driver turns them into a position inside its range
// and calls the program's event handler when an event of its condition mask happens.
//
// Where the handler runs: host input is taken only at host-input delivery points (`Halt()` and
// the BIOS, DOS and mouse service calls), never between two port accesses of the main program.
// There the handler runs as the driver's interrupt would call it: interrupts disabled, counted
// as interrupt depth. An event that arrives while interrupts are disabled, or while the handler
// is still running (it calls the driver itself), waits for the next delivery point where the
// interrupt could come in.
class MouseDriver {
 public:
  // Condition bits of the event mask and of the handler's first argument.
  static constexpr std::uint16_t kMoved = 0x01;
  static constexpr std::uint16_t kLeftPressed = 0x02;
  static constexpr std::uint16_t kLeftReleased = 0x04;
  static constexpr std::uint16_t kRightPressed = 0x08;
  static constexpr std::uint16_t kRightReleased = 0x10;
  static constexpr std::uint16_t kMiddlePressed = 0x20;
  static constexpr std::uint16_t kMiddleReleased = 0x40;
  // Button state bits.
  enum Button : std::uint16_t { kLeft = 1, kRight = 2, kMiddle = 4 };

  // The program's handler: condition bits, button state, position (AX, BX, CX, DX).
  using EventHandler = MouseEventHandler;
  using Status = MouseStatus;
  struct Range {
    std::int16_t minX = 0, maxX = 639, minY = 0, maxY = 199;
  };

  // One piece of host input.
  struct Input {
    enum class Kind { kMoveTo, kMickeys, kButton } kind = Kind::kMoveTo;
    int x = 0;  // driver coordinates (kMoveTo) or mickeys (kMickeys)
    int y = 0;
    Button button = kLeft;
    bool down = false;
    static Input MoveTo(int x, int y) { return Input{Kind::kMoveTo, x, y, kLeft, false}; }
    static Input Mickeys(int dx, int dy) { return Input{Kind::kMickeys, dx, dy, kLeft, false}; }
    static Input Press(Button b) { return Input{Kind::kButton, 0, 0, b, true}; }
    static Input Release(Button b) { return Input{Kind::kButton, 0, 0, b, false}; }
  };

  MouseDriver(Processor& cpu, Clock& clock, Scheduler& scheduler, const VideoBios& video);
  ~MouseDriver();
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  // Without a driver loaded, reset answers 0 and every other service does nothing.
  void SetInstalled(bool installed) { installed_ = installed; }
  bool Installed() const { return installed_; }

  // --- The services (function number in AX) ---
  // 00h: answers FFFFh with the button count when a driver is present, 0 otherwise.
  std::uint16_t Reset(std::uint16_t* buttonCount = nullptr);
  void ShowCursor();                                                      // 01h
  void HideCursor();                                                      // 02h
  Status GetStatus() const;                                               // 03h
  void SetPosition(std::int16_t x, std::int16_t y);                       // 04h
  void SetHorizontalRange(std::int16_t a, std::int16_t b);                // 07h
  void SetVerticalRange(std::int16_t a, std::int16_t b);                  // 08h
  void SetEventHandler(std::uint16_t mask, EventHandler h);               // 0Ch
  void SetMickeyRatio(std::uint16_t horizontal, std::uint16_t vertical);  // 0Fh

  // --- The host's side ---
  // Input at virtual time `at` (now or later): taken at the first host-input delivery point
  // from then on. The window's pacer uses this.
  void Queue(TimeNs at, const Input& input);
  // Input now. Only from a host-input timer's callback (a delivery point where host input is
  // taken, such as the script runner's), or from a test while the program does not run.
  void Deliver(const Input& input);
  // Input delivered now would be applied at once (or dropped, without a driver), not kept for
  // a later point: the handler is not running, interrupts are enabled and nothing waits.
  bool TakesInputNow() const;
  // Called when the program places the pointer itself: a reset, a set position, a new range.
  // A host whose pointer is absolute puts the driver's pointer back under its own.
  void SetPlacementListener(std::function<void()> listener) { placed_ = std::move(listener); }

  // What the host may show or follow.
  const Range& range() const { return range_; }
  int CursorCounter() const { return cursorCounter_; }  // the driver's own cursor shows at 0
  std::uint16_t EventMask() const { return eventMask_; }

 private:
  struct Timed {
    TimeNs at;
    Input input;
  };
  // Applies one input: position or buttons, then the handler call its conditions ask for.
  void Apply(const Input& input);
  void ClampPosition();
  void OnTimer();
  void ArmForNext();
  bool CanInterrupt() const;
  void Placed() const {
    if (placed_) placed_();
  }

  Processor& cpu_;
  Clock& clock_;
  Scheduler& scheduler_;
  const VideoBios& video_;
  Scheduler::TimerId timer_;
  bool installed_ = true;
  std::int16_t x_ = 0;
  std::int16_t y_ = 0;
  std::uint16_t buttons_ = 0;
  Range range_;
  std::uint16_t mickeysX_ = 8;  // mickeys per 8 pixels
  std::uint16_t mickeysY_ = 16;
  int remainderX_ = 0;  // mickeys not yet worth a pixel
  int remainderY_ = 0;
  int cursorCounter_ = -1;
  std::uint16_t eventMask_ = 0;
  EventHandler handler_ = nullptr;
  bool inHandler_ = false;
  std::deque<Timed> queue_;
  std::function<void()> placed_;
};

}  // namespace pc
