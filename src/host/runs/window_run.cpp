#include "host/runs/window_run.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "app/program.h"
#include "host/audio/audio_output.h"
#include "host/audio/capture_line_input.h"
#include "host/input/host_input_queue.h"
#include "host/window/picture_hand_over.h"
#include "host/window/realtime_session.h"
#include "host/window/window.h"

namespace host {

namespace {

using pc::TimeNs;

// The window's own thread: it takes the window system's events to the machine and shows each
// frame the machine hands over when the sound of its moment is heard (at once without sound).
// Nothing here waits for the machine.
class WindowLoop {
 public:
  WindowLoop(Window& window, AudioOutput* audio, HostInputQueue& input, PictureHandOver& frames)
      : window_(window), audio_(audio), input_(input), frames_(frames) {}

  // Until `done`.
  void Run(const std::atomic<bool>& done) {
    TimeNs next = pc::kNever;
    while (!done.load()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, TimeoutMs(next)) != 0) {
        Handle(event);
        while (SDL_PollEvent(&event) != 0) Handle(event);
      }
      const bool taken = frames_.TakeUpTo(Heard(AudioOutput::HostNowNs()), picture_, next);
      if (taken || window_.WantsWholePicture()) {
        if (picture_.image.height > 0) window_.Draw(picture_);
        picture_.changed.clear();
      }
      if (taken || window_.WantsShow()) window_.Show();
      window_.ShowHostPointer(frames_.HostPointerWanted());
      int width = 0;
      int height = 0;
      window_.Size(width, height);
      input_.SetWindowSize(width, height);
    }
  }

 private:
  // The machine time whose sound is heard now (every time without a device).
  TimeNs Heard(TimeNs hostNow) const {
    const TimeNs heard = audio_ != nullptr ? audio_->HeardUpTo(hostNow) : -1;
    return heard >= 0 ? heard : pc::kNever - 1;
  }

  // Until the next frame is heard; without one waiting, a frame's time (the machine runs ahead
  // of the sound, so a frame it offers meanwhile is seldom due before that).
  int TimeoutMs(TimeNs next) const {
    constexpr TimeNs kIdleNs = 16 * pc::kNsPerMillisecond;
    TimeNs wait = kIdleNs;
    if (next != pc::kNever) {
      const TimeNs now = AudioOutput::HostNowNs();
      wait = std::clamp<TimeNs>(next - Heard(now), 0, kIdleNs);
    }
    return static_cast<int>((wait + pc::kNsPerMillisecond - 1) / pc::kNsPerMillisecond);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        input_.Close();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.SizeChanged();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_.Exposed();
        if (event.window.event == SDL_WINDOWEVENT_ENTER) pointerEntered_ = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        const std::uint16_t modifiers = event.key.keysym.mod;
        if (HostKeyFor(key, modifiers) == HostKey::kToggleFullscreen) {
          if (event.key.repeat == 0) window_.ToggleFullscreen();
        } else if (const auto bios = KeyForHostKey(key, modifiers)) {
          input_.Push(HostInput::Key(*bios));
        }
        break;
      }
      case SDL_TEXTINPUT:
        for (const BiosKey& key : KeysForText(event.text.text)) {
          input_.Push(HostInput::Key(key));
        }
        break;
      case SDL_MOUSEMOTION:
        PointerAt(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        pc::MouseDriver::Button button;
        switch (event.button.button) {
          case SDL_BUTTON_LEFT:
            button = pc::MouseDriver::kLeft;
            break;
          case SDL_BUTTON_RIGHT:
            button = pc::MouseDriver::kRight;
            break;
          case SDL_BUTTON_MIDDLE:
            button = pc::MouseDriver::kMiddle;
            break;
          default:
            return;
        }
        PointerAt(event.button.x, event.button.y);
        HostInput input = HostInput::Of(HostInput::Kind::kButton);
        input.button = button;
        input.down = event.type == SDL_MOUSEBUTTONDOWN;
        input_.Push(input);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int notchesUp = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notchesUp = -notchesUp;
        if (notchesUp == 0) break;
        HostInput input = HostInput::Of(HostInput::Kind::kWheel);
        input.x = -notchesUp;
        input_.Push(input);
        break;
      }
      // Files dropped together arrive between a begin and a complete; a lone file (from an
      // SDL that announces no begin) is a drop of its own.
      case SDL_DROPBEGIN:
        dropping_ = true;
        dropped_.clear();
        break;
      case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
          dropped_.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        if (!dropping_) PushDrop();
        break;
      case SDL_DROPCOMPLETE:
        dropping_ = false;
        PushDrop();
        break;
      case SDL_AUDIODEVICEREMOVED:
        if (audio_ != nullptr && event.adevice.iscapture == 0 &&
            event.adevice.which == audio_->Device()) {
          audio_->MarkLost();
        }
        break;
      default:
        break;
    }
  }

  void PushDrop() {
    if (dropped_.empty()) return;
    HostInput input = HostInput::Of(HostInput::Kind::kDrop);
    input.files = std::move(dropped_);
    dropped_.clear();
    input_.Push(input);
  }

  void PointerAt(int x, int y) {
    HostInput input = HostInput::Of(HostInput::Kind::kPointer);
    input.x = x;
    input.y = y;
    // Coming into the window is no movement of the pointer that the view should follow.
    input.moved = !pointerEntered_;
    pointerEntered_ = false;
    input_.Push(input);
  }

  Window& window_;
  AudioOutput* audio_;
  HostInputQueue& input_;
  PictureHandOver& frames_;
  Picture picture_;  // as shown, with what changed since it was drawn
  bool pointerEntered_ = false;
  bool dropping_ = false;
  std::vector<std::filesystem::path> dropped_;
};

// SDL falls back on drivers that show nothing when it finds no window system; those count
// only when asked for by name (SDL_VIDEODRIVER=offscreen, say, to measure without a screen).
bool InvisibleByDefault() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return true;
  const std::string_view name(driver);
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked == nullptr || SDL_strcasecmp(asked, driver) != 0;
}

// Drop-outs are told once, at the end, and a lead the host's lateness lengthened beyond what was
// asked for: a run that had neither says nothing.
void ReportDropOuts(const AudioOutput& audio, const RealtimePacer& pacer) {
  const DropOuts& dropOuts = audio.dropOuts();
  if (dropOuts.Count() != 0) {
    std::cerr << "ondascope: the sound dropped out " << dropOuts.Count() << " times ("
              << dropOuts.Frames() * 1000 / AudioOutput::kRateHz
              << " ms in all): the machine did not keep up with the audio device\n";
  }
  const pc::TimeNs chunk = audio.ChunkNs();
  if (pacer.LongestLeadUsed() > pacer.AskedLead() + pc::kNsPerMillisecond) {
    std::cerr << "ondascope: the computer woke the player up to "
              << pacer.WorstLateness() / pc::kNsPerMillisecond
              << " ms late, so a key was heard after up to "
              << (pacer.LongestLeadUsed() + chunk) / pc::kNsPerMillisecond << " ms (asked for "
              << (pacer.AskedLead() + chunk + pc::kNsPerMillisecond / 2) / pc::kNsPerMillisecond
              << ")\n";
  }
}

void ReportNoDisplay(const std::string& why) {
  std::cerr << "ondascope: no display to open a window on (" << why << ").\n"
            << "ondascope: without one, run offline: --script FILE drives the program from a "
               "script (with screenshots), --render OUT.wav records its sound to a WAV file.\n";
}

}  // namespace

int RunWindow(const MachineSetup& setup, const WindowRunOptions& options) {
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  std::unique_ptr<Window> window;
  if (options.video) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      ReportNoDisplay(SDL_GetError());
      SDL_Quit();
      return 1;
    }
    if (InvisibleByDefault()) {
      ReportNoDisplay("no window system found");
      SDL_Quit();
      return 1;
    }
    std::string error;
    window = Window::Open(error);
    if (window == nullptr) {
      ReportNoDisplay(error);
      SDL_Quit();
      return 1;
    }
  }
  std::unique_ptr<AudioOutput> audio;
  {
    std::string error;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
    } else {
      audio = AudioOutput::Open(options.latency, error);
    }
    if (audio == nullptr) {
      std::cerr << "ondascope: no audio device (" << error << "); playing without sound\n";
    }
  }

  // The host's recording device in the card's line input; without one the card hears silence.
  MachineSetup withCapture = setup;
  if (setup.captureDevice) {
    std::string error;
    withCapture.lineIn = CaptureLineInput::Open(*setup.captureDevice, error);
    if (withCapture.lineIn == nullptr) {
      std::cerr << "ondascope: no recording device (" << error << "); the line input is silent\n";
    }
  }

  HostInputQueue input;
  PictureHandOver picture;
  std::atomic<bool> done{false};
  int exitCode = 1;
  std::exception_ptr failure;
  const auto runMachine = [&] {
    try {
      auto machine = MakeMachine(withCapture);
      RealtimeSession session(*machine, audio.get(), input, window ? &picture : nullptr,
                              options.latency);
      try {
        exitCode = machine->Run(options.programMain ? options.programMain : ProgramMain);
        if (audio != nullptr) ReportDropOuts(*audio, session.pacer());
        session.Drain();
      } catch (const ForcedStop&) {
        std::cerr << "ondascope: the window was closed before the program ended\n";
        if (audio != nullptr) ReportDropOuts(*audio, session.pacer());
        exitCode = 1;
      } catch (const pc::MachineStuck& stuck) {
        std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
        exitCode = 1;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  };
  if (window != nullptr) {
    SDL_StartTextInput();
    // The machine makes the sound: on a thread of its own, ahead of the window's (where the
    // host lets a program ask for that), so that neither the window system nor a busy desktop
    // holds it up.
    std::thread machineThread([&] {
      SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
      runMachine();
    });
    WindowLoop(*window, audio.get(), input, picture).Run(done);
    machineThread.join();
  } else {
    runMachine();
  }
  audio.reset();
  window.reset();
  SDL_Quit();
  if (failure) std::rethrow_exception(failure);
  return exitCode;
}

}  // namespace host
