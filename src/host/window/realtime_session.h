#pragma once

#include "host/audio/audio_output.h"
#include "host/audio/realtime_pacer.h"
#include "host/input/host_input_queue.h"
#include "host/window/machine_input.h"
#include "host/window/picture_hand_over.h"
#include "pc/machine.h"
#include "pc/video/vga_render.h"

namespace host {

// The window was closed a second time while the program still ran.
struct ForcedStop {};

// Everything that joins the machine to the host in real time, on the machine's own thread: the
// pacing against the audio device, the card's picture made once a frame and handed to the
// window, and the host's input delivered at the machine's delivery points (the frame timer and
// the host-input timer are the machine's). It never waits for the window's thread.
class RealtimeSession final : public HostWaiter {
 public:
  // `audio` is null without a device, `picture` without a window.
  RealtimeSession(pc::Machine& machine, AudioOutput* audio, HostInputQueue& input,
                  PictureHandOver* picture, pc::TimeNs latency);
  ~RealtimeSession() override;
  RealtimeSession(const RealtimeSession&) = delete;
  RealtimeSession& operator=(const RealtimeSession&) = delete;

  pc::TimeNs Now() override { return AudioOutput::HostNowNs(); }
  bool Sleep(pc::TimeNs until) override;

  // Plays out what the speakers still hold.
  void Drain();
  const RealtimePacer& pacer() const { return pacer_; }

 private:
  pc::TimeNs NextFrame(pc::TimeNs after) const;
  void OnFrame(pc::TimeNs due);
  void OfferPicture();
  void ArmFrame(pc::TimeNs at);

  pc::Machine& machine_;
  AudioOutput* audio_;
  HostInputQueue& input_;
  PictureHandOver* picture_;
  RealtimePacer pacer_;
  pc::VgaRenderer renderer_;
  pc::Scheduler::TimerId frameTimer_;
  MachineInput machineInput_;
};

}  // namespace host
