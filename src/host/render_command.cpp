#include "host/render_command.h"

#include <algorithm>
#include <iostream>

#include "app/startup.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "host/module_notes.h"
#include "host/sound_recording.h"
#include "host/video_recording.h"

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
  while (sequencer.songEnded == 0 && !recording.Failed()) {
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

// Completes every output of a run; false when any failed, `errors` then holds a line for each.
bool FinishAll(MixRecording& recording, TapSet& taps, VideoRecording* video, std::string& errors) {
  bool ok = true;
  std::string error;
  const auto finished = [&](bool done) {
    if (!done) errors += "ondascope: " + error + "\n";
    ok = ok && done;
  };
  finished(recording.Finish(error));
  finished(taps.Finish(error));
  if (video != nullptr) finished(video->Finish(error));
  return ok;
}

// The mix's file when the run did not start after all: an empty WAV would pass for a result.
void RemoveUnstarted(const std::filesystem::path& output) {
  std::error_code ignored;
  if (!output.empty()) std::filesystem::remove(output, ignored);
}

// A run with the speakers recorded into the WAV, the taps and the video that `render` asks
// for, from the program's start to the end of the run; `length` (0 unknown) for the progress.
int RunRecorded(const std::function<int(const ScriptRunOptions&)>& runScript,
                ScriptRunOptions options, const RenderOptions& render, pc::TimeNs length) {
  std::unique_ptr<MixRecording> recording;
  std::unique_ptr<VideoRecording> video;
  TapSet taps;
  std::string error;
  bool written = true;
  options.prepare = [&](pc::Machine& machine) {
    recording = MixRecording::Start(machine, render.output, error);
    if (!recording) throw RecordingFailed{error};
    if (!taps.Start(machine, render.sound, error)) {
      recording.reset();
      taps = TapSet{};
      RemoveUnstarted(render.output);
      throw RecordingFailed{"--tap: " + error};
    }
    if (render.video.empty()) return;
    video =
        VideoRecording::Start(machine, render.video, *FindVideoFormat(render.video), length, error);
    if (!video) {
      recording.reset();
      taps = TapSet{};
      RemoveUnstarted(render.output);
      throw RecordingFailed{"--video: " + error};
    }
    recording->SetListener(
        [&video](std::span<const std::int16_t> frames) { video->AddSound(frames); });
  };
  options.timeAdvanced = [&](pc::Machine&, pc::TimeNs) {
    if (recording) recording->Pump();
  };
  // The recordings hold on to the machine's speakers and timers: they end before it does.
  options.finished = [&](pc::Machine&) {
    // Each output is completed even when another has failed: one full disk loses no other file.
    written = FinishAll(*recording, taps, video.get(), error);
    video.reset();
    recording.reset();
  };
  int exitCode = 1;
  try {
    exitCode = runScript(options);
  } catch (const RecordingFailed& failed) {
    std::cerr << "ondascope: " << failed.reason << '\n';
    return 1;
  }
  if (!written) {
    std::cerr << error;
    return 1;
  }
  return exitCode;
}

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

namespace {

// A render without a FILE plays the demo song, and says so; false when there is none.
bool NameTheSong(MachineSetup& setup) {
  if (!setup.fileArguments.empty()) return true;
  std::error_code error;
  const auto executable = std::filesystem::absolute(setup.executable, error);
  const auto demo = FindDemoSong(executable);
  if (!demo) {
    std::cerr << "ondascope: no FILE given, and no demo song (looked for";
    for (const auto& place : DemoSongPlaces(executable)) std::cerr << ' ' << place.string();
    std::cerr << "); name a module: ondascope --render OUT.wav FILE\n";
    return false;
  }
  std::cerr << "ondascope: no FILE given; rendering the demo song, " << demo->string() << '\n';
  setup.fileArguments = {demo->string()};
  return true;
}

// The whole program with the panel, as a script with no commands of its own that quits when
// the time is up or the song has ended.
int RunPanelRecording(MachineSetup setup, const RenderOptions& options) {
  if (!NameTheSong(setup)) return 1;
  std::vector<ScriptCommand> commands;
  ScriptRunOptions run;
  if (options.duration) {
    ScriptCommand quit;
    quit.kind = ScriptCommand::Kind::kQuit;
    quit.time = *options.duration;
    commands.push_back(quit);
  } else {
    // The flag stands from before the song starts: the end counts once it has played.
    run.quitWhen = [started = false]() mutable {
      if (playing && sequencer.songEnded == 0) started = true;
      return started && sequencer.songEnded != 0;
    };
  }
  return RunRecorded(
      [&](const ScriptRunOptions& recorded) { return RunScript(setup, commands, recorded); }, run,
      options, options.duration.value_or(0));
}

}  // namespace

int RunRender(const MachineSetup& given, const RenderOptions& options) {
  if (!options.video.empty()) return RunPanelRecording(given, options);
  MachineSetup setup = given;
  setup.quiet = true;
  if (!NameTheSong(setup)) return 1;
  const std::string file = setup.fileArguments.front();
  auto machine = MakeMachine(setup);
  pc::MachineBinding binding(*machine);

  int exitCode = 0;
  try {
    StartEngineFor(options.sound);
    const auto arguments = machine->dos().Arguments();
    LoadModule(arguments.front());
    if (loadError == load_error::kFileNotFound) {
      std::cerr << "ondascope: cannot open " << file << WhyInBrackets(arguments.front()) << '\n';
      return 1;
    }
    if (const std::string problem = DosProblemWith(arguments.front()); !problem.empty()) {
      std::cerr << "ondascope: " << file << ": " << problem << '\n';
    }
    SayWhatTheSignatureMeant(file, std::cerr);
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
      recording.reset();
      RemoveUnstarted(options.output);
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
    std::string errors;
    if (!FinishAll(*recording, taps, nullptr, errors)) {
      std::cerr << errors;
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
  const auto commands = LoadScript(script);
  if (!commands) return 2;
  return RunRecorded(
      [&](const ScriptRunOptions& recorded) { return RunScript(setup, *commands, recorded); },
      std::move(options), render, ScriptLength(*commands));
}

}  // namespace host
