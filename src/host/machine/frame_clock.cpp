/*
 * Counts frames in whole seconds and remainder separately, which keeps the products small, then
 * converts the next frame number back to time.
 */
#include "host/machine/frame_clock.h"

namespace host {

pc::TimeNs NextFrameStart(pc::TimeNs after, int refreshHz) {
  const pc::TimeNs hz = refreshHz;
  const pc::TimeNs frame =
      after / pc::kNsPerSecond * hz + (after % pc::kNsPerSecond) * hz / pc::kNsPerSecond;
  const pc::TimeNs next = frame + 1;
  // Rounded up so the result lies inside the new frame: at 70 Hz, frame 1 starts at 14285715 ns,
  // while 14285714 would still count as frame 0.
  return next / hz * pc::kNsPerSecond + ((next % hz) * pc::kNsPerSecond + hz - 1) / hz;
}

}  // namespace host
