#include "host/window/realtime_session.h"

#include <iostream>
#include <thread>

#include "host/machine/frame_clock.h"
#include "host/machine/playable_paths.h"
#include "pc/chips/keyboard.h"

namespace host {

namespace {
using pc::TimeNs;

// After the wheel has moved the view, the pointer goes back under the host's pointer a moment
// later, once the program has seen the moves.
constexpr TimeNs kWheelReturnNs = pc::kNsPerMillisecond;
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
             RealtimePacer::MachineHooks(machine, [this](TimeNs at) { ArmInput(at); }), latency),
      pointer_(machine, [this] { ArmInput(machine_.clock().Now()); }),
      frameTimer_(machine.scheduler().Add("window frame", pc::Scheduler::Kind::kHardware,
                                          [this](TimeNs due) { OnFrame(due); })),
      inputTimer_(machine.scheduler().Add("window input", pc::Scheduler::Kind::kHostInput,
                                          [this](TimeNs) { OnInput(); })) {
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
  machine_.scheduler().Remove(inputTimer_);
}

bool RealtimeSession::Sleep(TimeNs until) {
  if (!input_.WaitUntil(until)) return false;
  return TakeInput();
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
  TakeInput();
  // A program that takes no host input any more (stuck in a loop of its own) still ends when
  // the window is closed twice.
  const int closes = input_.CloseRequests();
  if (closes > 1) throw ForcedStop{};
  // One close quits as Esc does at the panel: Esc answers an open box first, so it comes
  // again, once a frame, while the program still runs and has taken the last one.
  if (closes == 1 && pending_.empty() && !machine_.keyboard().HasKey()) {
    pending_.push_back(HostInput::Of(HostInput::Kind::kClose));
  }
  if (!pending_.empty() || pointer_.Due()) ArmInput(now);
  ArmFrame(NextFrame(std::max(due, now)));
}

void RealtimeSession::OfferPicture() {
  const pc::Vga& vga = machine_.vga();
  const pc::RgbImage& image = renderer_.Render(vga);
  const pc::Vga::Kind kind = vga.DisplayKind();
  picture_->Offer(renderer_, image, kind, pc::VgaRenderer::BorderColour(vga),
                  machine_.clock().Now());
  const ViewGeometry geometry =
      FitPicture(input_.WindowWidth(), input_.WindowHeight(), image.width, image.height, kind);
  // Pointer positions taken since the layout changed went through the old one.
  if (!(geometry == geometry_) || kind != kind_) {
    geometry_ = geometry;
    kind_ = kind;
    pointer_.Resync();
  }
  const pc::MouseDriver& mouse = machine_.mouse();
  picture_->SetHostPointerWanted(!(mouse.Installed() && mouse.EventMask() != 0));
}

void RealtimeSession::ArmFrame(TimeNs at) {
  machine_.scheduler().Arm(frameTimer_, at);
}

void RealtimeSession::ArmInput(TimeNs at) {
  if (!machine_.scheduler().IsArmed(inputTimer_) ||
      machine_.scheduler().DueTime(inputTimer_) > at) {
    machine_.scheduler().Arm(inputTimer_, at);
  }
}

void RealtimeSession::ArmInputLater() {
  machine_.scheduler().Arm(inputTimer_, machine_.clock().Now() + pc::Machine::kPortAccessNs);
}

bool RealtimeSession::TakeInput() {
  return input_.TakeAll(pending_);
}

bool RealtimeSession::MovesThePointer(HostInput::Kind kind) {
  return kind == HostInput::Kind::kPointer || kind == HostInput::Kind::kWheel ||
         kind == HostInput::Kind::kPointerBack;
}

// At a host-input delivery point: where the program waits or calls a service.
void RealtimeSession::OnInput() {
  using Input = pc::MouseDriver::Input;
  pc::MouseDriver& mouse = machine_.mouse();
  TakeInput();
  bool resynced = false;
  for (;;) {
    const bool resync = pointer_.Due() && !resynced;
    const bool pointerNext =
        resync || (!pending_.empty() && MovesThePointer(pending_.front().kind));
    if (pointerNext && !mouse.TakesInputNow()) {
      // Inside the program's mouse handler, say: the moves are worked out from where the
      // driver's pointer is once it takes them.
      ArmInputLater();
      return;
    }
    if (resync && picture_ != nullptr) {
      pointer_.Deliver(geometry_, kind_);
      resynced = true;
    }
    if (pending_.empty()) break;
    const HostInput input = pending_.front();
    pending_.pop_front();
    switch (input.kind) {
      case HostInput::Kind::kKey:
        machine_.keyboard().Push(input.key.character, input.key.scanCode);
        break;
      case HostInput::Kind::kClose:
        if (input_.CloseRequests() > 1) throw ForcedStop{};
        machine_.keyboard().Push(0x1B, pc::scan::kEsc);
        break;
      case HostInput::Kind::kPointer:
        if (picture_ == nullptr) break;
        pointer_.HostPointerAt(input.x, input.y, input.moved);
        pointer_.Deliver(geometry_, kind_);
        resynced = true;
        break;
      case HostInput::Kind::kButton:
        mouse.Deliver(input.down ? Input::Press(input.button) : Input::Release(input.button));
        break;
      case HostInput::Kind::kWheel: {
        if (picture_ == nullptr || kind_ != pc::Vga::Kind::kPlanar) break;
        const pc::MouseDriver::Status status = mouse.GetStatus();
        for (const Point& to :
             WheelMoves(input.x, Point{status.x, status.y}, DisplayStartRow(machine_.vga()))) {
          mouse.Deliver(Input::MoveTo(to.x, to.y));
        }
        pending_.push_front(HostInput::Of(HostInput::Kind::kPointerBack));
        machine_.scheduler().Arm(inputTimer_, machine_.clock().Now() + kWheelReturnNs);
        return;
      }
      case HostInput::Kind::kPointerBack:
        pointer_.Resync();
        resynced = false;
        break;
      case HostInput::Kind::kDrop:
        machine_.dos().DropDosPaths(DroppedDosPaths(machine_.dos().files(), input.files));
        break;
    }
  }
  // The program placed its pointer again while it took these moves: back under the host
  // pointer once it has gone on (not at once, or for ever with a program that does so at
  // every move).
  if (pointer_.Due()) ArmInputLater();
}

}  // namespace host
