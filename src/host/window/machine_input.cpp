#include "host/window/machine_input.h"

#include "host/machine/playable_paths.h"

namespace host {

namespace {
using pc::TimeNs;

// After the wheel has moved the view, the pointer goes back under the host's pointer a moment
// later, once the program has seen the moves.
constexpr TimeNs kWheelReturnNs = pc::kNsPerMillisecond;

bool MovesThePointer(HostInput::Kind kind) {
  return kind == HostInput::Kind::kPointer || kind == HostInput::Kind::kWheel ||
         kind == HostInput::Kind::kPointerBack;
}
}  // namespace

MachineInput::MachineInput(pc::Machine& machine, HostInputQueue& input, const char* timerName,
                           bool picture, std::function<void()> close)
    : machine_(machine),
      input_(input),
      picture_(picture),
      close_(std::move(close)),
      pointer_(machine, [this] { ArmAt(machine_.clock().Now()); }),
      timer_(machine.scheduler().Add(timerName, pc::Scheduler::Kind::kHostInput,
                                     [this](TimeNs) { Deliver(); })) {}

MachineInput::~MachineInput() {
  machine_.scheduler().Remove(timer_);
}

void MachineInput::FollowPicture(const pc::RgbImage& image, pc::Vga::Kind kind) {
  const ViewGeometry geometry =
      FitPicture(input_.WindowWidth(), input_.WindowHeight(), image.width, image.height, kind);
  if (!(geometry == geometry_) || kind != kind_) {
    geometry_ = geometry;
    kind_ = kind;
    pointer_.Resync();
  }
}

bool MachineInput::ProgramDrawsPointer() const {
  const pc::MouseDriver& mouse = machine_.mouse();
  return mouse.Installed() && mouse.EventMask() != 0;
}

bool MachineInput::Take() {
  return input_.TakeAll(pending_);
}

void MachineInput::DeliverWaiting(TimeNs now) {
  if (!pending_.empty() || pointer_.Due()) ArmAt(now);
}

void MachineInput::ArmAt(TimeNs at) {
  pc::Scheduler& scheduler = machine_.scheduler();
  if (!scheduler.IsArmed(timer_) || scheduler.DueTime(timer_) > at) scheduler.Arm(timer_, at);
}

void MachineInput::ArmLater() {
  machine_.scheduler().Arm(timer_, machine_.clock().Now() + pc::Machine::kPortAccessNs);
}

// At a host-input delivery point: where the program waits or calls a service.
void MachineInput::Deliver() {
  using Input = pc::MouseDriver::Input;
  pc::MouseDriver& mouse = machine_.mouse();
  Take();
  bool resynced = false;
  for (;;) {
    const bool resync = pointer_.Due() && !resynced;
    const bool pointerNext =
        resync || (!pending_.empty() && MovesThePointer(pending_.front().kind));
    if (pointerNext && !mouse.TakesInputNow()) {
      // Inside the program's mouse handler, say: the moves are worked out from where the
      // driver's pointer is once it takes them.
      ArmLater();
      return;
    }
    if (resync && picture_) {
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
        if (close_) close_();
        break;
      case HostInput::Kind::kPointer:
        if (!picture_) break;
        pointer_.HostPointerAt(input.x, input.y, input.moved);
        pointer_.Deliver(geometry_, kind_);
        resynced = true;
        break;
      case HostInput::Kind::kButton:
        mouse.Deliver(input.down ? Input::Press(input.button) : Input::Release(input.button));
        break;
      case HostInput::Kind::kWheel: {
        if (!picture_ || kind_ != pc::Vga::Kind::kPlanar) break;
        const pc::MouseDriver::Status status = mouse.GetStatus();
        for (const Point& to :
             WheelMoves(input.x, Point{status.x, status.y}, DisplayStartRow(machine_.vga()))) {
          mouse.Deliver(Input::MoveTo(to.x, to.y));
        }
        pending_.push_front(HostInput::Of(HostInput::Kind::kPointerBack));
        machine_.scheduler().Arm(timer_, machine_.clock().Now() + kWheelReturnNs);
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
  if (pointer_.Due()) ArmLater();
}

}  // namespace host
