/*
 * Connects the machine's frame timer, sound and pacer to the page. For each emulated frame OnFrame
 * lets the pacer hold the machine back, renders the picture, queues it with its machine time and
 * arms the timer again. Each yield sends the collected sound, gives the browser its turn and then
 * shows what the playback position has reached.
 */
#include "web/web_session.h"

#include <algorithm>

#include "host/machine/frame_clock.h"
#include "web/browser.h"

namespace web {

namespace {
using pc::TimeNs;
// After the wheel has moved the view, the pointer goes back under the page's pointer a moment
// later, once the program has seen the moves (as in the window).
constexpr TimeNs kWheelReturnNs = pc::kNsPerMillisecond;

// Swaps red and blue and makes the pixel opaque: 0x112233 becomes 0xFF332211, which little-endian
// memory holds as 11 22 33 FF.
std::uint32_t RgbToCanvas(std::uint32_t rgb) {
  // The canvas takes red, green, blue, alpha bytes in memory order.
  return 0xFF00'0000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}
}  // namespace

// The pacer's hook reaches machineInput_ through this, because that member is built after pacer_;
// the hook must not run before then.
WebSession::WebSession(pc::Machine& machine, BrowserAudio& audio, host::HostInputQueue& input)
    : machine_(machine),
      audio_(audio),
      input_(input),
      pacer_(*this, &audio,
             host::RealtimePacer::MachineHooks(machine,
                                               [this](TimeNs at) { machineInput_.ArmAt(at); }),
             kLatencyNs),
      frameTimer_(machine.scheduler().Add("page frame", pc::Scheduler::Kind::kHardware,
                                          [this](TimeNs due) { OnFrame(due); })),
      machineInput_(machine, input, "page input", true, nullptr) {
  machine_.outputMix().SetSink(
      [this](std::span<const std::int16_t> frames) { audio_.Write(frames); });
  machine_.scheduler().Arm(frameTimer_, machine_.clock().Now());
  machine_.SetPacer(&pacer_);
  lastYield_ = Now();
}

// The pacer, the sink and the timer callback all refer to this object, so they come off the
// machine, which has to outlive the session.
WebSession::~WebSession() {
  machine_.SetPacer(nullptr);
  machine_.outputMix().SetSink(nullptr);
  machine_.scheduler().Remove(frameTimer_);
}

// Input is taken after the yield, since page events arrive only while the browser has control.
bool WebSession::Sleep(TimeNs until) {
  Yield(until);
  return machineInput_.Take();
}

void WebSession::Yield(TimeNs until) {
  audio_.Flush();
  // A deadline already past gives a wait of 0, and the browser is still given control.
  const TimeNs wait = std::max<TimeNs>(until - Now(), 0);
  YieldToBrowser(static_cast<double>(wait) / pc::kNsPerMillisecond);
  lastYield_ = Now();
  Present();
}

// The frames whose sound is heard now go to the canvas (all of them without sound).
void WebSession::Present() {
  const TimeNs played = audio_.PlayedUpTo(Now());
  TimeNs next = pc::kNever;
  const bool taken = frames_.TakeUpTo(played >= 0 ? played : pc::kNever - 1, picture_, next);
  // A page that changed size places the picture again.
  const std::pair<int, int> stage{input_.WindowWidth(), input_.WindowHeight()};
  if (!taken && stage == shownStage_) return;
  shownStage_ = stage;
  const pc::RgbImage& image = picture_.image;
  if (image.height <= 0) return;
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height;
  // Starts as an inside-out rectangle that the first changed run replaces; without a run, left <
  // right stays false and the changed size stays 0.
  int left = image.width;
  int right = 0;
  int top = image.height;
  int bottom = 0;
  if (rgba_.size() != size) {
    rgba_.resize(size);
    std::transform(image.pixels.begin(), image.pixels.end(), rgba_.begin(), RgbToCanvas);
    left = 0;
    right = image.width;
    top = 0;
    bottom = image.height;
  }
  // run.end is exclusive: a single run from 10 to 20 in row 5 gives x 10, y 5, width 10 and height
  // 1.
  for (const host::RowRun& run : picture_.changed) {
    if (run.first >= run.end) continue;
    const std::size_t at = static_cast<std::size_t>(run.row) * image.width;
    std::transform(image.pixels.begin() + at + run.first, image.pixels.begin() + at + run.end,
                   rgba_.begin() + at + run.first, RgbToCanvas);
    left = std::min(left, run.first);
    right = std::max(right, run.end);
    top = std::min(top, run.row);
    bottom = std::max(bottom, run.row + 1);
  }
  picture_.changed.clear();
  CanvasUpdate update;
  update.rgba = rgba_.data();
  update.width = image.width;
  update.height = image.height;
  if (left < right) {
    update.changedX = left;
    update.changedY = top;
    update.changedWidth = right - left;
    update.changedHeight = bottom - top;
  }
  const host::ViewGeometry view = host::FitPicture(input_.WindowWidth(), input_.WindowHeight(),
                                                   image.width, image.height, picture_.kind);
  update.viewX = view.view.x;
  update.viewY = view.view.y;
  update.viewWidth = view.view.width;
  update.viewHeight = view.view.height;
  update.border = picture_.border;
  update.hostPointer = frames_.HostPointerWanted();
  ShowOnCanvas(update);
}

void WebSession::OnFrame(TimeNs due) {
  const TimeNs now = machine_.clock().Now();
  pacer_.Throttle(now);
  // A machine that does not keep up never sleeps: the page still gets its turn.
  if (Now() - lastYield_ > kLongestRunNs) Yield(Now());

  const pc::Vga& vga = machine_.vga();
  const pc::RgbImage& image = renderer_.Render(vga);
  const pc::Vga::Kind kind = vga.DisplayKind();
  frames_.Offer(renderer_, image, kind, pc::VgaRenderer::BorderColour(vga), now);
  machineInput_.FollowPicture(image, kind);
  frames_.SetHostPointerWanted(!machineInput_.ProgramDrawsPointer());

  machineInput_.Take();
  machineInput_.DeliverWaiting(now);
  // The refresh rate is read anew for each frame, so a change of video mode also changes the pace
  // of this timer.
  machine_.scheduler().Arm(
      frameTimer_, host::NextFrameStart(std::max(due, now), vga.crtc().CurrentTiming().refreshHz));
}

}  // namespace web
