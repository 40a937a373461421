#pragma once

#include <deque>
#include <functional>

#include "host/input/host_input_queue.h"
#include "host/input/input_mapping.h"
#include "host/input/pointer_sync.h"
#include "pc/machine.h"
#include "pc/video/vga_render.h"

namespace host {

// The host's input delivered to the machine in real time, as the window and the page both do
// it: keys into the BIOS buffer, the pointer through the mouse driver where the picture shows
// it, the wheel's moves of the view, dropped files. It runs on the machine's side, at the
// machine's host-input points (a timer of its own, armed when something waits).
class MachineInput {
 public:
  // `picture`: whether the host shows the picture at all (without it the pointer and the wheel
  // mean nothing). `close`: what a close of the host's view does once it reaches the machine.
  MachineInput(pc::Machine& machine, HostInputQueue& input, const char* timerName, bool picture,
               std::function<void()> close);
  ~MachineInput();
  MachineInput(const MachineInput&) = delete;
  MachineInput& operator=(const MachineInput&) = delete;

  // Once a frame, with the picture made: where it sits in the host's view. Pointer positions
  // taken since that place changed went through the old one, so the pointer is placed again.
  void FollowPicture(const pc::RgbImage& image, pc::Vga::Kind kind);
  // The program draws a pointer of its own: the host's should hide over the picture.
  bool ProgramDrawsPointer() const;

  // Moves what the host took to the machine's side; answers whether there was any.
  bool Take();
  // Delivers at `now` whatever waits (call after Take).
  void DeliverWaiting(pc::TimeNs now);
  // Delivers no later than `at`.
  void ArmAt(pc::TimeNs at);
  bool NothingWaits() const { return pending_.empty(); }
  void PushClose() { pending_.push_back(HostInput::Of(HostInput::Kind::kClose)); }

 private:
  // At the next delivery point where the program has gone on.
  void ArmLater();
  void Deliver();

  pc::Machine& machine_;
  HostInputQueue& input_;
  const bool picture_;
  std::function<void()> close_;
  PointerSync pointer_;
  ViewGeometry geometry_;  // the host's layout of the last picture
  pc::Vga::Kind kind_ = pc::Vga::Kind::kText;
  pc::Scheduler::TimerId timer_;
  std::deque<HostInput> pending_;
};

}  // namespace host
