#pragma once

#include <utility>
#include <vector>

#include "host/audio/realtime_pacer.h"
#include "host/input/host_input_queue.h"
#include "host/window/machine_input.h"
#include "host/window/picture_hand_over.h"
#include "pc/machine.h"
#include "pc/video/vga_render.h"
#include "web/browser.h"
#include "web/browser_audio.h"

namespace web {

// The machine in a browser tab. One thread runs the machine and the page: whenever the machine
// is ahead of the sound (or has run a frame's worth of host time without a break) it hands
// control to the browser until its next animation frame, and comes back with the page's input
// taken, the frame whose sound is heard on the canvas and its sound sent to the worklet. The
// pacing is the window's (RealtimePacer), against the worklet instead of an audio device.
class WebSession final : public host::HostWaiter {
 public:
  WebSession(pc::Machine& machine, BrowserAudio& audio, host::HostInputQueue& input);
  ~WebSession() override;
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  pc::TimeNs Now() override { return BrowserNowNs(); }
  bool Sleep(pc::TimeNs until) override;

  // How long the page may go without being given control (its input and painting wait).
  static constexpr pc::TimeNs kLongestRunNs = 50 * pc::kNsPerMillisecond;
  // Browsers wake a page less punctually than a desktop wakes a program.
  static constexpr pc::TimeNs kLatencyNs = 100 * pc::kNsPerMillisecond;

 private:
  void Yield(pc::TimeNs until);
  void Present();
  void OnFrame(pc::TimeNs due);

  pc::Machine& machine_;
  BrowserAudio& audio_;
  host::HostInputQueue& input_;
  host::RealtimePacer pacer_;
  pc::VgaRenderer renderer_;
  host::PictureHandOver frames_;
  host::Picture picture_;  // as the canvas shows it
  std::vector<std::uint32_t> rgba_;
  std::pair<int, int> shownStage_{0, 0};  // the page size the canvas was placed for
  pc::Scheduler::TimerId frameTimer_;
  host::MachineInput machineInput_;  // a page is closed with its tab: nothing to do then
  pc::TimeNs lastYield_ = 0;
};

}  // namespace web
