#include "host/render_command.h"

#include <algorithm>
#include <iostream>

#include "app/startup.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "host/sound_recording.h"

namespace host {

namespace {

// The engine's part of the program's start-up: defaults, settings with the card's detection,
// the sound buffer; then the device, refused as the Play Device dialog would refuse it.
void StartEngineFor(SoundOptions sound) {
  StartWithoutPanel();
  RefuseUnavailableDevice(sound, std::cerr);
  if (sound.device) settings.playDevice = *sound.device;
  if (sound.rate) settings.mixingRate = *sound.rate;
}

// A device that has played no block for this long never will (a card whose DMA channel is not
// the one the program arms, say): the render ends rather than run for ever.
constexpr pc::TimeNs kStalledDeviceNs = 2 * pc::kNsPerSecond;

// Runs the machine as the main program would while it waits, until the song has ended or the
// time is up; the recording follows. False when the device stopped playing blocks.
bool Play(pc::Machine& machine, MixRecording& recording, pc::TimeNs end) {
  auto ticks = sequencer.tickCount;
  pc::TimeNs lastBlock = machine.clock().Now();
  while (sequencer.songEnded == 0) {
    if (machine.scheduler().NextDue(true) > end) {
      machine.clock().Set(std::max(end, machine.clock().Now()));
      break;
    }
    machine.Halt();
    recording.Pump();
    if (sequencer.tickCount != ticks) {
      ticks = sequencer.tickCount;
      lastBlock = machine.clock().Now();
    } else if (machine.clock().Now() - lastBlock > kStalledDeviceNs) {
      return false;
    }
  }
  return true;
}

struct RecordingFailed {
  std::string reason;
};

}  // namespace

std::vector<std::filesystem::path> DemoSongPlaces(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  return {folder / "demo.mod", folder.parent_path() / "share" / "ondascope" / "demo.mod"};
}

std::optional<std::filesystem::path> FindDemoSong(const std::filesystem::path& executable) {
  for (const auto& place : DemoSongPlaces(executable)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) return place;
  }
  return std::nullopt;
}

int RunRender(const MachineSetup& given, const RenderOptions& options) {
  MachineSetup setup = given;
  setup.quiet = true;
  if (setup.fileArguments.empty()) {
    std::error_code error;
    const auto executable = std::filesystem::absolute(setup.executable, error);
    const auto demo = FindDemoSong(executable);
    if (!demo) {
      std::cerr << "ondascope: no FILE given, and no demo song (looked for";
      for (const auto& place : DemoSongPlaces(executable)) std::cerr << ' ' << place.string();
      std::cerr << "); name a module: ondascope --render OUT.wav FILE\n";
      return 1;
    }
    std::cerr << "ondascope: no FILE given; rendering the demo song, " << demo->string() << '\n';
    setup.fileArguments = {demo->string()};
  }
  const std::string file = setup.fileArguments.front();
  auto machine = MakeMachine(setup);
  pc::MachineBinding binding(*machine);

  int exitCode = 0;
  try {
    StartEngineFor(options.sound);
    const auto arguments = machine->dos().Arguments();
    LoadModule(arguments.front());
    if (loadError == load_error::kFileNotFound) {
      std::cerr << "ondascope: cannot open " << file << '\n';
      return 1;
    }
    if (loadError != load_error::kOk) {
      // The "load always" policy: what did load is played.
      std::cerr << "ondascope: " << file << ": load error " << int{loadError} << " ("
                << LoadErrorText(loadError) << "); playing what was loaded\n";
    }
    ScanSong();

    std::string error;
    auto recording = MixRecording::Start(*machine, options.output, error);
    if (!recording) {
      std::cerr << "ondascope: " << error << '\n';
      FreeModule();
      return 1;
    }
    TapSet taps;
    if (!taps.Start(*machine, options.sound, error)) {
      std::cerr << "ondascope: --tap: " << error << '\n';
      FreeModule();
      return 1;
    }
    const pc::TimeNs end =
        options.duration ? machine->clock().Now() + *options.duration : pc::kNever;
    StartPlayback();
    const std::uint16_t startRate = settings.mixingRate;
    try {
      if (!Play(*machine, *recording, end)) {
        std::cerr << "ondascope: the device has played nothing for "
                  << kStalledDeviceNs / pc::kNsPerSecond
                  << " s of machine time; is the card jumpered as the program finds it?\n";
        exitCode = 1;
      }
    } catch (const pc::MachineStuck& stuck) {
      std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
      exitCode = 1;
    }
    if (settings.mixingRate < startRate) {
      // The player's overload path: blocks came before the last was mixed.
      std::cerr << "ondascope: the machine could not keep up; the mixing rate fell from "
                << startRate << " Hz to " << settings.mixingRate << " Hz\n";
    }
    StopPlayback();
    FreeModule();
    if (!recording->Finish(error) || !taps.Finish(error)) {
      std::cerr << "ondascope: " << error << '\n';
      exitCode = 1;
    }
  } catch (const pc::ProgramExit& exit) {
    // The engine stopped the program (no memory for its buffer).
    return exit.code;
  }
  return exitCode;
}

int RunScriptRecording(const MachineSetup& setup, const std::filesystem::path& script,
                       ScriptRunOptions options, const RenderOptions& render) {
  std::unique_ptr<MixRecording> recording;
  TapSet taps;
  std::string error;
  bool written = true;
  options.prepare = [&](pc::Machine& machine) {
    recording = MixRecording::Start(machine, render.output, error);
    if (!recording) throw RecordingFailed{error};
    if (!taps.Start(machine, render.sound, error)) {
      recording.reset();
      taps = TapSet{};
      throw RecordingFailed{"--tap: " + error};
    }
  };
  options.timeAdvanced = [&](pc::Machine&, pc::TimeNs) {
    if (recording) recording->Pump();
  };
  // The recordings hold on to the machine's speakers: they end before the machine does.
  options.finished = [&](pc::Machine&) {
    written = recording->Finish(error) && taps.Finish(error);
    recording.reset();
  };
  int exitCode = 1;
  try {
    exitCode = RunScriptFile(setup, script, options);
  } catch (const RecordingFailed& failed) {
    std::cerr << "ondascope: " << failed.reason << '\n';
    return 1;
  }
  if (!written) {
    std::cerr << "ondascope: " << error << '\n';
    return 1;
  }
  return exitCode;
}

}  // namespace host
