#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "pc/board/virtual_time.h"

namespace host {

// One line on a terminal that shows how much of a long offline run is done, redrawn in place
// a few times a second; nothing at all when it is not shown (standard error is not a
// terminal), so logs and pipes get no control characters.
class ProgressBar {
 public:
  static bool StandardErrorIsTerminal();

  // `total` is the expected length in machine time, or 0 when unknown (then only the time done
  // shows).
  ProgressBar(std::ostream& out, bool shown, std::string label, pc::TimeNs total);
  void Show(pc::TimeNs done);
  // The last state, and the line ended.
  void Finish(pc::TimeNs done);

  // The line for `done`, without the carriage return.
  std::string Line(pc::TimeNs done) const;

 private:
  std::ostream& out_;
  bool shown_;
  std::string label_;
  pc::TimeNs total_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool drawn_ = false;
};

}  // namespace host
