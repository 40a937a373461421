/*
 * Keeps the pointer's position, the buttons and the cursor counter a program asks for, and turns
 * mouse input into calls of the handler the program has set. Input comes through Deliver, which
 * applies it at once if it can, or through Queue, which holds it by time until the timer finds it
 * due. Both paths end in Apply, which changes the state first and then calls the handler. Input
 * that meets disabled interrupts or a running handler waits in the queue. While the driver is not
 * installed, service calls change nothing and applied input is dropped.
 */
#include "pc/bios/mouse_driver.h"

#include <algorithm>

namespace pc {

namespace {
constexpr std::uint16_t kPresent = 0xFFFF;
constexpr std::uint16_t kButtonCount = 2;

std::uint16_t PressBit(MouseDriver::Button button) {
  switch (button) {
    case MouseDriver::kLeft:
      return MouseDriver::kLeftPressed;
    case MouseDriver::kRight:
      return MouseDriver::kRightPressed;
    default:
      return MouseDriver::kMiddlePressed;
  }
}
}  // namespace

MouseDriver::MouseDriver(Processor& cpu, Clock& clock, Scheduler& scheduler, const VideoBios& video)
    : cpu_(cpu),
      clock_(clock),
      scheduler_(scheduler),
      video_(video),
      timer_(scheduler.Add("mouse", Scheduler::Kind::kHostInput, [this](TimeNs) { OnTimer(); })) {}

MouseDriver::~MouseDriver() {
  // The timer's callback holds this object, so it must not outlive it.
  scheduler_.Remove(timer_);
}

std::uint16_t MouseDriver::Reset(std::uint16_t* buttonCount) {
  if (buttonCount != nullptr) *buttonCount = installed_ ? kButtonCount : 0;
  if (!installed_) return 0;
  // The range and the centre follow the video mode, as the driver finds it in the BIOS.
  const std::uint8_t mode = video_.Mode();
  const bool tall = mode == 0x11 || mode == 0x12;
  range_ = Range{0, 639, 0, static_cast<std::int16_t>(tall ? 479 : 199)};
  x_ = 320;
  y_ = tall ? 240 : 100;
  mickeysX_ = 8;
  mickeysY_ = 16;
  remainderX_ = remainderY_ = 0;
  // At −1 a single ShowCursor brings the counter to 0. The buttons are left as they are, so the
  // release of one held across the reset still counts as a change.
  cursorCounter_ = -1;
  eventMask_ = 0;
  handler_ = nullptr;
  Placed();
  return kPresent;
}

void MouseDriver::ShowCursor() {
  // Shows beyond 0 are not saved up, but hides are: from 0, two hides need two shows.
  if (installed_ && cursorCounter_ < 0) ++cursorCounter_;
}

void MouseDriver::HideCursor() {
  if (installed_) --cursorCounter_;
}

MouseDriver::Status MouseDriver::GetStatus() const {
  if (!installed_) return Status{};
  return Status{buttons_, x_, y_};
}

void MouseDriver::SetPosition(std::int16_t x, std::int16_t y) {
  if (!installed_) return;
  x_ = x;
  y_ = y;
  remainderX_ = remainderY_ = 0;
  ClampPosition();
  Placed();
}

void MouseDriver::SetHorizontalRange(std::int16_t a, std::int16_t b) {
  if (!installed_) return;
  // The bounds may come in either order; std::clamp needs the lower one first.
  range_.minX = std::min(a, b);
  range_.maxX = std::max(a, b);
  ClampPosition();
  Placed();
}

void MouseDriver::SetVerticalRange(std::int16_t a, std::int16_t b) {
  if (!installed_) return;
  range_.minY = std::min(a, b);
  range_.maxY = std::max(a, b);
  ClampPosition();
  Placed();
}

void MouseDriver::SetEventHandler(std::uint16_t mask, EventHandler handler) {
  if (!installed_) return;
  eventMask_ = mask;
  handler_ = handler;
}

void MouseDriver::SetMickeyRatio(std::uint16_t horizontal, std::uint16_t vertical) {
  if (!installed_) return;
  // A ratio of 0 would divide by zero; drivers take it as 1.
  mickeysX_ = std::max<std::uint16_t>(horizontal, 1);
  mickeysY_ = std::max<std::uint16_t>(vertical, 1);
}

void MouseDriver::ClampPosition() {
  x_ = std::clamp(x_, range_.minX, range_.maxX);
  y_ = std::clamp(y_, range_.minY, range_.maxY);
}

bool MouseDriver::CanInterrupt() const {
  // The second test keeps the handler from being nested even when it enables interrupts itself.
  return cpu_.InterruptsEnabled() && !inHandler_;
}

void MouseDriver::Queue(TimeNs at, const Input& input) {
  // Input with equal times goes in behind what is there, so a press stays ahead of its release.
  const auto after = std::upper_bound(queue_.begin(), queue_.end(), at,
                                      [](TimeNs t, const Timed& timed) { return t < timed.at; });
  queue_.insert(after, Timed{at, input});
  ArmForNext();
}

bool MouseDriver::TakesInputNow() const {
  if (!installed_) return true;
  // New input must not overtake input that is already due but still waiting.
  const bool earlierWaiting = !queue_.empty() && queue_.front().at <= clock_.Now();
  return CanInterrupt() && !earlierWaiting;
}

void MouseDriver::Deliver(const Input& input) {
  if (!TakesInputNow()) {
    Queue(clock_.Now(), input);
    return;
  }
  Apply(input);
}

void MouseDriver::OnTimer() {
  const TimeNs now = clock_.Now();
  // Asked again each round, as the handler just run may have left interrupts disabled.
  while (!queue_.empty() && queue_.front().at <= now && CanInterrupt()) {
    const Input input = queue_.front().input;
    queue_.pop_front();
    Apply(input);
  }
  ArmForNext();
}

void MouseDriver::ArmForNext() {
  if (queue_.empty()) {
    scheduler_.Disarm(timer_);
    return;
  }
  const TimeNs now = clock_.Now();
  TimeNs due = queue_.front().at;
  // Input that has to wait for the interrupt to be let in is tried again at the next delivery
  // point; arming it for now would run the timer again at once, for ever.
  if (due <= now && !CanInterrupt()) due = now + kPortAccessNs;
  scheduler_.Arm(timer_, due);
}

void MouseDriver::Apply(const Input& input) {
  if (!installed_) return;  // the mouse moves, but nobody listens
  std::uint16_t condition = 0;
  const std::int16_t oldX = x_;
  const std::int16_t oldY = y_;
  switch (input.kind) {
    case Input::Kind::kMoveTo:
      // Limited before the cast: 40000 would otherwise wrap to −25536 and land at the range's
      // lower end.
      x_ = static_cast<std::int16_t>(std::clamp(input.x, -32768, 32767));
      y_ = static_cast<std::int16_t>(std::clamp(input.y, -32768, 32767));
      remainderX_ = remainderY_ = 0;
      ClampPosition();
      break;
    case Input::Kind::kMickeys: {
      // Pixels = mickeys · 8 / ratio; what does not make a whole pixel waits for the next move.
      remainderX_ += input.x * 8;
      remainderY_ += input.y * 8;
      // With a ratio of 16, 3 mickeys give 24 / 16 = 1 pixel and leave 8; 1 more makes 16, another
      // pixel. Division truncates toward zero, so leftovers keep their direction.
      const int dx = remainderX_ / mickeysX_;
      const int dy = remainderY_ / mickeysY_;
      remainderX_ -= dx * mickeysX_;
      remainderY_ -= dy * mickeysY_;
      x_ = static_cast<std::int16_t>(std::clamp(x_ + dx, -32768, 32767));
      y_ = static_cast<std::int16_t>(std::clamp(y_ + dy, -32768, 32767));
      ClampPosition();
      break;
    }
    case Input::Kind::kButton: {
      const bool wasDown = (buttons_ & input.button) != 0;
      // A repeated press or release is no change and raises no event.
      if (input.down == wasDown) break;
      const std::uint16_t press = PressBit(input.button);
      // A button's release bit is the one just above its press bit.
      condition = input.down ? press : static_cast<std::uint16_t>(press << 1);
      buttons_ = static_cast<std::uint16_t>(input.down ? buttons_ | input.button
                                                       : buttons_ & ~input.button);
      break;
    }
  }
  // Compared after clamping, so pushing against the range's edge is no movement.
  if (x_ != oldX || y_ != oldY) condition |= kMoved;
  const std::uint16_t asked = condition & eventMask_;
  if (asked == 0 || handler_ == nullptr) return;
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    // Cleared by the destructor so that an exception leaving the handler does not block later
    // input.
    ~Busy() { flag = false; }
  } busy{inHandler_};
  // A copy, since the handler may replace handler_ while it runs.
  const EventHandler handler = handler_;
  cpu_.RunAsInterrupt([&] { handler(asked, buttons_, x_, y_); });
}

}  // namespace pc
