#pragma once

#include "pc/board/virtual_time.h"

namespace host {

// The first moment after `after` at which the card starts a frame at `refreshHz`: frames
// start on whole seconds, as the card's retrace does (pc/vga_crtc.cpp).
pc::TimeNs NextFrameStart(pc::TimeNs after, int refreshHz);

}  // namespace host
