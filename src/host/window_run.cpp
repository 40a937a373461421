#include "host/window_run.h"

#include <SDL.h>

#include <deque>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "app/program.h"
#include "host/audio_output.h"
#include "host/capture_line_input.h"
#include "host/frame_clock.h"
#include "host/playable_paths.h"
#include "host/pointer_sync.h"
#include "host/realtime_pacer.h"
#include "host/window.h"
#include "pc/keyboard.h"

namespace host {

namespace {

using pc::TimeNs;

// The window was closed a second time while the program still ran.
struct ForcedStop {};

// After the wheel has moved the view, the pointer goes back under the host's pointer a moment
// later, once the program has seen the moves.
constexpr TimeNs kWheelReturnNs = pc::kNsPerMillisecond;
// How long the last sound may take to play out once the program has ended.
constexpr TimeNs kDrainNs = 300 * pc::kNsPerMillisecond;

struct HostInput {
  enum class Kind {
    kKey,
    kPointer,
    kButton,
    kWheel,
    kPointerBack,
    kClose,
    kDrop
  } kind = Kind::kKey;
  BiosKey key;
  int x = 0;  // window pixels (pointer), notches down (wheel)
  int y = 0;
  bool moved = true;  // the pointer moved there (false: it came into the window there)
  pc::MouseDriver::Button button = pc::MouseDriver::kLeft;
  bool down = false;
  std::vector<std::filesystem::path> files;  // dropped together

  static HostInput Of(Kind kind) {
    HostInput input;
    input.kind = kind;
    return input;
  }
  static HostInput Key(const BiosKey& key) {
    HostInput input = Of(Kind::kKey);
    input.key = key;
    return input;
  }
};

// Everything that joins the machine to the host in real time. It runs on the machine's thread:
// the frame timer and the host-input timer are the machine's, so the card is read and input is
// delivered only at the machine's delivery points.
class RealtimeSession final : public HostWaiter {
 public:
  RealtimeSession(pc::Machine& machine, Window* window, AudioOutput* audio)
      : machine_(machine),
        window_(window),
        audio_(audio),
        pacer_(*this, audio, MakeHooks()),
        pointer_(machine, [this] { ArmInput(machine_.clock().Now()); }),
        frameTimer_(machine.scheduler().Add("window frame", pc::Scheduler::Kind::kHardware,
                                            [this](TimeNs due) { OnFrame(due); })),
        inputTimer_(machine.scheduler().Add("window input", pc::Scheduler::Kind::kHostInput,
                                            [this](TimeNs) { OnInput(); })) {
    if (audio_ != nullptr) {
      machine_.outputMix().SetSink(
          [this](std::span<const std::int16_t> frames) { audio_->Write(frames); });
    }
    ArmFrame(NextFrame(machine_.clock().Now()));
    machine_.SetPacer(&pacer_);
  }
  ~RealtimeSession() override {
    machine_.SetPacer(nullptr);
    machine_.outputMix().SetSink(nullptr);
    machine_.scheduler().Remove(frameTimer_);
    machine_.scheduler().Remove(inputTimer_);
  }
  RealtimeSession(const RealtimeSession&) = delete;
  RealtimeSession& operator=(const RealtimeSession&) = delete;

  TimeNs Now() override { return AudioOutput::HostNowNs(); }

  bool Sleep(TimeNs until) override {
    queued_ = false;
    if (window_ == nullptr) {
      const TimeNs remaining = until - Now();
      if (remaining > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
      return false;
    }
    const TimeNs remaining = until - Now();
    if (remaining <= 0) return false;
    // SDL waits on the window system's connection, so input ends the sleep at once (and input
    // already waiting, before it sleeps).
    const int ms = static_cast<int>(std::max<TimeNs>(1, (remaining + 500'000) / 1'000'000));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) != 0) {
      Handle(event);
      PumpEvents();
    }
    return queued_;
  }

  // Plays out what the speakers still hold.
  void Drain() {
    machine_.outputMix().RenderUpTo(machine_.clock().Now());
    machine_.outputMix().Flush();
    if (audio_ == nullptr || audio_->Lost()) return;
    const TimeNs end = Now() + kDrainNs;
    while (audio_->Buffered() > 0 && Now() < end && audio_->PlayedUpTo(Now()) >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  RealtimePacer::Hooks MakeHooks() {
    RealtimePacer::Hooks hooks;
    hooks.renderSound = [this](TimeNs upTo) {
      machine_.outputMix().RenderUpTo(upTo);
      machine_.outputMix().Flush();
    };
    hooks.inputArrived = [this](TimeNs at) { ArmInput(at); };
    hooks.warn = [](std::string_view text) { std::cerr << "ondascope: " << text << '\n'; };
    return hooks;
  }

  TimeNs NextFrame(TimeNs after) const {
    return NextFrameStart(after, machine_.vga().crtc().CurrentTiming().refreshHz);
  }

  void OnFrame(TimeNs due) {
    const TimeNs now = machine_.clock().Now();
    pacer_.Throttle(now);
    if (window_ != nullptr) {
      const ViewGeometry before = window_->Geometry();
      window_->Present(machine_.vga());
      // Pointer positions taken since the window changed size went through the old layout.
      if (!(window_->Geometry() == before)) pointer_.Resync();
      const pc::MouseDriver& mouse = machine_.mouse();
      window_->ShowHostPointer(!(mouse.Installed() && mouse.EventMask() != 0));
      PumpEvents();
    }
    // A program that takes no host input any more (stuck in a loop of its own) still ends
    // when the window is closed twice.
    if (closeRequests_ > 1) throw ForcedStop{};
    // One close quits as Esc does at the panel: Esc answers an open box first, so it comes
    // again, once a frame, while the program still runs and has taken the last one.
    if (closeRequests_ == 1 && pending_.empty() && !machine_.keyboard().HasKey()) {
      pending_.push_back(HostInput::Of(HostInput::Kind::kClose));
    }
    if (!pending_.empty() || pointer_.Due()) ArmInput(now);
    ArmFrame(NextFrame(std::max(due, now)));
  }

  void ArmFrame(TimeNs at) {
    machine_.scheduler().Arm(frameTimer_, at);
    pacer_.WakeForFrame(at);
  }

  void ArmInput(TimeNs at) {
    if (!machine_.scheduler().IsArmed(inputTimer_) ||
        machine_.scheduler().DueTime(inputTimer_) > at) {
      machine_.scheduler().Arm(inputTimer_, at);
    }
  }

  // At the next delivery point where the program has gone on.
  void ArmInputLater() {
    machine_.scheduler().Arm(inputTimer_, machine_.clock().Now() + pc::Machine::kPortAccessNs);
  }

  void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
  }

  void Queue(const HostInput& input) {
    // Only the newest position of a run of pointer movements matters (a run that began with the
    // pointer coming into the window counts as coming in there).
    if (input.kind == HostInput::Kind::kPointer && input.moved && !pending_.empty() &&
        pending_.back().kind == HostInput::Kind::kPointer) {
      pending_.back().x = input.x;
      pending_.back().y = input.y;
    } else {
      pending_.push_back(input);
    }
    queued_ = true;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        ++closeRequests_;
        Queue(HostInput::Of(HostInput::Kind::kClose));
        break;
      case SDL_WINDOWEVENT:
        if (window_ == nullptr) break;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_->SizeChanged();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_->Exposed();
        if (event.window.event == SDL_WINDOWEVENT_ENTER) pointerEntered_ = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        const std::uint16_t modifiers = event.key.keysym.mod;
        if (HostKeyFor(key, modifiers) == HostKey::kToggleFullscreen) {
          if (event.key.repeat == 0 && window_ != nullptr) window_->ToggleFullscreen();
        } else if (const auto bios = KeyForHostKey(key, modifiers)) {
          Queue(HostInput::Key(*bios));
        }
        break;
      }
      case SDL_TEXTINPUT:
        for (const BiosKey& key : KeysForText(event.text.text)) {
          Queue(HostInput::Key(key));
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
        Queue(input);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int notchesUp = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notchesUp = -notchesUp;
        if (notchesUp == 0) break;
        HostInput input = HostInput::Of(HostInput::Kind::kWheel);
        input.x = -notchesUp;
        Queue(input);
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
        if (!dropping_) QueueDrop();
        break;
      case SDL_DROPCOMPLETE:
        dropping_ = false;
        QueueDrop();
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

  void QueueDrop() {
    if (dropped_.empty()) return;
    HostInput input = HostInput::Of(HostInput::Kind::kDrop);
    input.files = std::move(dropped_);
    dropped_.clear();
    Queue(input);
  }

  void PointerAt(int x, int y) {
    HostInput input = HostInput::Of(HostInput::Kind::kPointer);
    input.x = x;
    input.y = y;
    // Coming into the window is no movement of the pointer that the view should follow.
    input.moved = !pointerEntered_;
    pointerEntered_ = false;
    Queue(input);
  }

  static bool MovesThePointer(HostInput::Kind kind) {
    return kind == HostInput::Kind::kPointer || kind == HostInput::Kind::kWheel ||
           kind == HostInput::Kind::kPointerBack;
  }

  // At a host-input delivery point: where the program waits or calls a service.
  void OnInput() {
    using Input = pc::MouseDriver::Input;
    pc::MouseDriver& mouse = machine_.mouse();
    bool resynced = false;
    for (;;) {
      const bool resync = pointer_.Due() && !resynced;
      const bool pointerNext =
          resync || (!pending_.empty() && MovesThePointer(pending_.front().kind));
      if (pointerNext && !mouse.TakesInputNow()) {
        // Inside the program's mouse handler, say: the moves are worked out from where the
        // driver's pointer is once it takes them.
        ArmInputLater();
        return;
      }
      if (resync && window_ != nullptr) {
        pointer_.Deliver(window_->Geometry(), window_->PictureKind());
        resynced = true;
      }
      if (pending_.empty()) break;
      const HostInput input = pending_.front();
      pending_.pop_front();
      switch (input.kind) {
        case HostInput::Kind::kKey:
          machine_.keyboard().Push(input.key.character, input.key.scanCode);
          break;
        case HostInput::Kind::kClose:
          if (closeRequests_ > 1) throw ForcedStop{};
          machine_.keyboard().Push(0x1B, pc::scan::kEsc);
          break;
        case HostInput::Kind::kPointer:
          if (window_ == nullptr) break;
          pointer_.HostPointerAt(input.x, input.y, input.moved);
          pointer_.Deliver(window_->Geometry(), window_->PictureKind());
          resynced = true;
          break;
        case HostInput::Kind::kButton:
          mouse.Deliver(input.down ? Input::Press(input.button) : Input::Release(input.button));
          break;
        case HostInput::Kind::kWheel: {
          if (window_ == nullptr || window_->PictureKind() != pc::Vga::Kind::kPlanar) break;
          const pc::MouseDriver::Status status = mouse.GetStatus();
          for (const Point& to :
               WheelMoves(input.x, Point{status.x, status.y}, DisplayStartRow(machine_.vga()))) {
            mouse.Deliver(Input::MoveTo(to.x, to.y));
          }
          pending_.push_front(HostInput::Of(HostInput::Kind::kPointerBack));
          machine_.scheduler().Arm(inputTimer_, machine_.clock().Now() + kWheelReturnNs);
          return;
        }
        case HostInput::Kind::kPointerBack:
          pointer_.Resync();
          resynced = false;
          break;
        case HostInput::Kind::kDrop:
          machine_.dos().DropDosPaths(DroppedDosPaths(machine_.dos().files(), input.files));
          break;
      }
    }
    // The program placed its pointer again while it took these moves: back under the host
    // pointer once it has gone on (not at once, or for ever with a program that does so at
    // every move).
    if (pointer_.Due()) ArmInputLater();
  }

  pc::Machine& machine_;
  Window* window_;
  AudioOutput* audio_;
  RealtimePacer pacer_;
  PointerSync pointer_;
  pc::Scheduler::TimerId frameTimer_;
  pc::Scheduler::TimerId inputTimer_;
  std::deque<HostInput> pending_;
  bool queued_ = false;
  int closeRequests_ = 0;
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

// Drop-outs are told once, at the end: a run that had none says nothing.
void ReportDropOuts(const AudioOutput& audio) {
  const DropOuts& dropOuts = audio.dropOuts();
  if (dropOuts.Count() == 0) return;
  std::cerr << "ondascope: the sound dropped out " << dropOuts.Count() << " times ("
            << dropOuts.Frames() * 1000 / AudioOutput::kRateHz
            << " ms in all): the machine did not keep up with the audio device\n";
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
      audio = AudioOutput::Open(error);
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

  int exitCode = 1;
  {
    auto machine = MakeMachine(withCapture);
    RealtimeSession session(*machine, window.get(), audio.get());
    if (window != nullptr) SDL_StartTextInput();
    try {
      exitCode = machine->Run(options.programMain ? options.programMain : ProgramMain);
      if (audio != nullptr) ReportDropOuts(*audio);
      session.Drain();
    } catch (const ForcedStop&) {
      std::cerr << "ondascope: the window was closed before the program ended\n";
      if (audio != nullptr) ReportDropOuts(*audio);
      exitCode = 1;
    } catch (const pc::MachineStuck& stuck) {
      std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
      exitCode = 1;
    }
  }
  audio.reset();
  window.reset();
  SDL_Quit();
  return exitCode;
}

}  // namespace host
