#include "host/input/pointer_sync.h"

namespace host {

PointerSync::PointerSync(pc::Machine& machine, std::function<void()> wake)
    : machine_(machine), wake_(std::move(wake)) {
  machine_.mouse().SetPlacementListener([this] {
    if (!known_) return;
    due_ = true;
    if (wake_) wake_();
  });
}

PointerSync::~PointerSync() {
  machine_.mouse().SetPlacementListener(nullptr);
}

void PointerSync::HostPointerAt(int x, int y, bool moved) {
  if (!moved || !known_) {
    lastX_ = x;
    lastY_ = y;
  }
  known_ = true;
  x_ = x;
  y_ = y;
  due_ = true;
}

void PointerSync::Deliver(const ViewGeometry& geometry, pc::Vga::Kind kind) {
  due_ = false;
  if (!known_) return;
  // Both points through today's layout: a window resized meanwhile is no movement.
  const Point picture = WindowToPicture(geometry, x_, y_);
  const Point last = WindowToPicture(geometry, lastX_, lastY_);
  lastX_ = x_;
  lastY_ = y_;
  pc::MouseDriver& mouse = machine_.mouse();
  const int startRow = DisplayStartRow(machine_.vga());
  std::vector<Point> moves;
  if (kind == pc::Vga::Kind::kPlanar) {
    const pc::MouseDriver::Status status = mouse.GetStatus();
    moves = PointerMoves(Point{status.x, status.y}, last, picture, startRow);
  } else {
    moves.push_back(PictureToDriver(picture, kind, geometry.pictureHeight, startRow));
  }
  for (const Point& to : moves) mouse.Deliver(pc::MouseDriver::Input::MoveTo(to.x, to.y));
  // Once the view has followed a movement, the arrow settles under the host pointer as far as
  // the view allows (all the way, where the view can go no further).
  if (kind == pc::Vga::Kind::kPlanar && picture != last) {
    due_ = true;
    if (wake_) wake_();
  }
}

}  // namespace host
