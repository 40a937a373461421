// The program in a browser tab: src/web/page/ondascope.js starts it with the host paths of the
// modules to play (in the page's folder), and feeds it the page's input through the functions
// below while it runs.
#include <emscripten.h>

#include <cstring>
#include <iostream>
#include <sstream>

#include "app/program.h"
#include "foundation/settings.h"
#include "host/input/host_input_queue.h"
#include "host/input/input_mapping.h"
#include "web/browser.h"
#include "web/browser_audio.h"
#include "web/web_keys.h"
#include "web/web_machine.h"
#include "web/web_session.h"

namespace {

host::HostInputQueue pageInput;
web::BrowserAudio pageAudio;
pc::Machine* running = nullptr;

std::vector<std::filesystem::path> Lines(const char* text) {
  std::vector<std::filesystem::path> lines;
  std::istringstream in(text != nullptr ? text : "");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

extern "C" {

// A key pressed on the page; answers whether the machine takes it (the page keeps the others).
EMSCRIPTEN_KEEPALIVE int ondascope_key(const char* key) {
  const auto bios = web::KeyForPageKey(key != nullptr ? key : "");
  if (!bios) return 0;
  pageInput.Push(host::HostInput::Key(*bios));
  return 1;
}

// The pointer at a device pixel of the stage; `moved` is 0 when it came onto the stage there.
EMSCRIPTEN_KEEPALIVE void ondascope_pointer(int x, int y, int moved) {
  host::HostInput input = host::HostInput::Of(host::HostInput::Kind::kPointer);
  input.x = x;
  input.y = y;
  input.moved = moved != 0;
  pageInput.Push(input);
}

// Button 0 left, 1 middle, 2 right, as the page's events count them.
EMSCRIPTEN_KEEPALIVE void ondascope_button(int button, int down) {
  host::HostInput input = host::HostInput::Of(host::HostInput::Kind::kButton);
  input.button = button == 2   ? pc::MouseDriver::kRight
                 : button == 1 ? pc::MouseDriver::kMiddle
                               : pc::MouseDriver::kLeft;
  input.down = down != 0;
  pageInput.Push(input);
}

EMSCRIPTEN_KEEPALIVE void ondascope_wheel(int notchesDown) {
  if (notchesDown == 0) return;
  host::HostInput input = host::HostInput::Of(host::HostInput::Kind::kWheel);
  input.x = notchesDown;
  pageInput.Push(input);
}

// The stage's size in device pixels.
EMSCRIPTEN_KEEPALIVE void ondascope_stage(int width, int height) {
  pageInput.SetWindowSize(width, height);
}

// Files the page put into its folder while the program runs, one host path a line: dropped
// on the program as on the window.
EMSCRIPTEN_KEEPALIVE void ondascope_drop(const char* paths) {
  host::HostInput input = host::HostInput::Of(host::HostInput::Kind::kDrop);
  input.files = Lines(paths);
  if (!input.files.empty()) pageInput.Push(input);
}

EMSCRIPTEN_KEEPALIVE void ondascope_audio_started() {
  pageAudio.Start();
}
EMSCRIPTEN_KEEPALIVE void ondascope_audio_stopped() {
  pageAudio.Stopped();
}
EMSCRIPTEN_KEEPALIVE void ondascope_audio_played(double frames, double atMs) {
  pageAudio.Played(static_cast<std::uint64_t>(frames), static_cast<pc::TimeNs>(atMs * 1e6));
}

// The machine's time in seconds (the page's test waits on it).
EMSCRIPTEN_KEEPALIVE double ondascope_machine_seconds() {
  return running != nullptr ? static_cast<double>(running->clock().Now()) / pc::kNsPerSecond : 0.0;
}

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> files(argv + std::min(argc, 1), argv + argc);
  // As `make run` plays the demo: the stereo parallel-port DACs at 44,100 Hz.
  startRequest.playDevice = LptStereoDac;
  startRequest.mixingRate = 44'100;
  int exitCode = 1;
  try {
    auto machine = web::MakeWebMachine(files);
    running = machine.get();
    web::WebSession session(*machine, pageAudio, pageInput);
    exitCode = machine->Run(ProgramMain);
    running = nullptr;
  } catch (const pc::MachineStuck& stuck) {
    std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
    running = nullptr;
  }
  web::TellEnded(exitCode);
  return exitCode;
}
