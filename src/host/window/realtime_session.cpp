#include "host/window/realtime_session.h"

#include <algorithm>
#include <thread>

#include "host/machine/frame_clock.h"
#include "pc/chips/keyboard.h"

namespace host {

namespace {
using pc::TimeNs;

// How long the last sound may take to play out once the program has ended.
constexpr TimeNs kDrainNs = 300 * pc::kNsPerMillisecond;
}  // namespace

RealtimeSession::RealtimeSession(pc::Machine& machine, AudioOutput* audio, HostInputQueue& input,
                                 PictureHandOver* picture, TimeNs latency)
    : machine_(machine),
      audio_(audio),
      input_(input),
      picture_(picture),
      pacer_(*this, audio,
             RealtimePacer::MachineHooks(machine, [this](TimeNs at) { machineInput_.ArmAt(at); }),
             latency),
      frameTimer_(machine.scheduler().Add("window frame", pc::Scheduler::Kind::kHardware,
                                          [this](TimeNs due) { OnFrame(due); })),
      machineInput_(machine, input, "window input", picture != nullptr, [this] {
        if (input_.CloseRequests() > 1) throw ForcedStop{};
        machine_.keyboard().Push(0x1B, pc::scan::kEsc);
      }) {
  if (audio_ != nullptr) {
    machine_.outputMix().SetSink(
        [this](std::span<const std::int16_t> frames) { audio_->Write(frames); });
  }
  ArmFrame(NextFrame(machine_.clock().Now()));
  machine_.SetPacer(&pacer_);
}

RealtimeSession::~RealtimeSession() {
  machine_.SetPacer(nullptr);
  machine_.outputMix().SetSink(nullptr);
  machine_.scheduler().Remove(frameTimer_);
}

bool RealtimeSession::Sleep(TimeNs until) {
  if (!input_.WaitUntil(until)) return false;
  return machineInput_.Take();
}

void RealtimeSession::Drain() {
  machine_.outputMix().RenderUpTo(machine_.clock().Now());
  machine_.outputMix().Flush();
  if (audio_ == nullptr || audio_->Lost()) return;
  const TimeNs end = Now() + kDrainNs;
  while (audio_->Buffered() > 0 && Now() < end && audio_->PlayedUpTo(Now()) >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TimeNs RealtimeSession::NextFrame(TimeNs after) const {
  return NextFrameStart(after, machine_.vga().crtc().CurrentTiming().refreshHz);
}

void RealtimeSession::OnFrame(TimeNs due) {
  const TimeNs now = machine_.clock().Now();
  pacer_.Throttle(now);
  if (picture_ != nullptr) OfferPicture();
  machineInput_.Take();
  // A program that takes no host input any more (stuck in a loop of its own) still ends when
  // the window is closed twice.
  const int closes = input_.CloseRequests();
  if (closes > 1) throw ForcedStop{};
  // One close quits as Esc does at the panel: Esc answers an open box first, so it comes
  // again, once a frame, while the program still runs and has taken the last one.
  if (closes == 1 && machineInput_.NothingWaits() && !machine_.keyboard().HasKey()) {
    machineInput_.PushClose();
  }
  machineInput_.DeliverWaiting(now);
  ArmFrame(NextFrame(std::max(due, now)));
}

void RealtimeSession::OfferPicture() {
  const pc::Vga& vga = machine_.vga();
  const pc::RgbImage& image = renderer_.Render(vga);
  const pc::Vga::Kind kind = vga.DisplayKind();
  picture_->Offer(renderer_, image, kind, pc::VgaRenderer::BorderColour(vga),
                  machine_.clock().Now());
  machineInput_.FollowPicture(image, kind);
  picture_->SetHostPointerWanted(!machineInput_.ProgramDrawsPointer());
}

void RealtimeSession::ArmFrame(TimeNs at) {
  machine_.scheduler().Arm(frameTimer_, at);
}

}  // namespace host
