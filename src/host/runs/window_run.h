#pragma once

#include <functional>

#include "host/audio/realtime_pacer.h"
#include "host/machine/machine_setup.h"

namespace host {

struct WindowRunOptions {
  // Without video the run has sound and real-time pacing only (no display needed).
  bool video = true;
  // The machine's program; the player unless a test gives its own.
  std::function<void()> programMain;
  // How soon what the program does in answer to a key is heard, about (`--latency`).
  pc::TimeNs latency = RealtimePacer::kDefaultLatencyNs;
};

// Runs the program in real time: the card's picture in a window at the card's refresh rate,
// the speakers on the host's audio device with the virtual clock slaved to it, the host's
// keyboard and mouse as host input. The machine runs on a thread of its own; the calling
// thread keeps the window. Closing the window presses Esc, and again while the program
// runs on (an open message box takes the first), as the panel's Esc quits; closing it again ends
// the run at once. Answers the program's exit code, or 1 when there is no display (with a message
// that names the offline ways to run) or the run was ended by force.
int RunWindow(const MachineSetup& setup, const WindowRunOptions& options = {});

}  // namespace host
