#pragma once

#include <functional>

#include "host/input/input_mapping.h"
#include "pc/machine.h"

namespace host {

// Keeps the program's arrow under the host's pointer. The host pointer is absolute; the
// driver's pointer moves, is placed by the program (its reset, a set position, a new range; the
// cursor's show puts it back where it was hidden) and pushes the program's view along. Each
// host movement reaches the driver as that movement (`PointerMoves`), and after each placement
// the driver's pointer goes back under the host pointer at the next host-input delivery point,
// so that no position the host gave is lost, whenever the program took the mouse over.
class PointerSync {
 public:
  // `wake` asks for a host-input delivery point (the window arms its host-input timer).
  PointerSync(pc::Machine& machine, std::function<void()> wake);
  ~PointerSync();
  PointerSync(const PointerSync&) = delete;
  PointerSync& operator=(const PointerSync&) = delete;

  // The host pointer is at a window pixel. `moved`: it moved there from where it was (false:
  // it came into the window there).
  void HostPointerAt(int x, int y, bool moved);
  // The driver's pointer is to go back under the host pointer.
  void Resync() { due_ = true; }
  bool Due() const { return due_; }
  // At a host-input delivery point, with the window's picture and layout. Only while the
  // driver takes input at once: the moves are worked out from where its pointer is.
  void Deliver(const ViewGeometry& geometry, pc::Vga::Kind kind);

 private:
  pc::Machine& machine_;
  std::function<void()> wake_;
  bool known_ = false;  // the host pointer has been over the window
  bool due_ = false;
  int x_ = 0;  // the host pointer's window pixel
  int y_ = 0;
  int lastX_ = 0;  // where it was when last delivered
  int lastY_ = 0;
};

}  // namespace host
