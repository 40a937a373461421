#include "host/runs/render_run.h"

#include <algorithm>
#include <iostream>

#include "app/file_list.h"
#include "app/program.h"
#include "app/startup.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "host/media/sound_recording.h"
#include "host/offline/recorded_run.h"
#include "host/reports/exit_codes.h"
#include "host/reports/file_arguments.h"
#include "host/reports/load_outcome.h"
#include "host/reports/module_notes.h"

namespace host {

namespace {

// The engine's part of the program's start-up: defaults, settings with the card's detection,
// the sound buffer; then the device, refused as the Play Device dialog would refuse it, and the
// options.
void StartEngineFor(SoundOptions sound, const OptionRequest& options) {
  StartWithoutPanel();
  RefuseUnavailableDevice(sound, std::cerr);
  if (sound.device) settings.playDevice = *sound.device;
  if (sound.rate) settings.mixingRate = *sound.rate;
  ApplyOptionRequest(options);
}

// A song that goes round for ever ("Loop MoD", or a jump back let through) has come to where
// it would have ended: without a duration, one pass is the render.
bool WentRound(bool timed) {
  return !timed && sequencer.songLooped != 0;
}

// Whether a module of this outcome plays: a damaged one only unless "skip" is the policy (a
// render has no one to ask, so "ask" plays it as "load always" would).
bool PlaysHere(LoadOutcome outcome) {
  if (outcome == LoadOutcome::kDefective && settings.defectivePolicy == SkipAlways) return false;
  return Playable(outcome);
}

const char* WhatBecomesOf(LoadOutcome outcome) {
  if (PlaysHere(outcome)) return "playing what was loaded";
  return outcome == LoadOutcome::kDefective ? "--defective skip: not played" : "skipped";
}

// A device that has played no block for this long never will (a card whose DMA channel is not
// the one the program arms, say): the render ends rather than run for ever.
constexpr pc::TimeNs kStalledDeviceNs = 2 * pc::kNsPerSecond;

// Runs the machine as the main program would while it waits, until the song has ended or the
// time is up; the recording follows. False when the device stopped playing blocks.
bool PlayToTheEnd(pc::Machine& machine, MixRecording& recording, pc::TimeNs end) {
  auto ticks = sequencer.tickCount;
  pc::TimeNs lastBlock = machine.clock().Now();
  while (sequencer.songEnded == 0 && !WentRound(end != pc::kNever) && !recording.Failed()) {
    if (machine.scheduler().NextDue(true) > end) {
      machine.clock().Set(std::max(end, machine.clock().Now()));
      break;
    }
    machine.Halt();
    if (sequencer.tickCount != ticks) {
      // Once a block: the speakers render by themselves as the devices play, the file follows.
      recording.Pump();
      ticks = sequencer.tickCount;
      lastBlock = machine.clock().Now();
    } else if (machine.clock().Now() - lastBlock > kStalledDeviceNs) {
      return false;
    }
  }
  return true;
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
  RememberFileWords(setup.fileArguments);
  return true;
}

// What a render with the panel plays: the files of the list that hold a module, found on a
// machine of their own before the run (the program would ask about a damaged one, and a render
// has no one to answer), each told as the render without the panel tells it.
struct ScreenedFiles {
  std::vector<std::string> hostPaths;
  int exitCode = kExitOk;
};
ScreenedFiles ScreenFiles(const MachineSetup& setup) {
  MachineSetup quiet = setup;
  quiet.quiet = true;
  auto machine = MakeMachine(quiet);
  pc::MachineBinding binding(*machine);
  ResetProgramRecords();
  settings.defectivePolicy = startRequest.options.defectivePolicy.value_or(LoadAlways);
  ScreenedFiles screened;
  const ListedFiles listed = ListFileArguments();
  if (!listed.allFound) screened.exitCode = kExitFailed;
  for (std::size_t i = 0; i < listed.dosPaths.size(); ++i) {
    LoadModule(listed.dosPaths[i]);
    const LoadOutcome outcome = LastLoadOutcome();
    screened.exitCode = WorseExitCode(screened.exitCode, ExitCodeOf(outcome));
    // The signature's note comes from the program's own load, in the run.
    SayLoadOutcome(listed.names[i], listed.dosPaths[i], outcome, WhatBecomesOf(outcome), std::cerr);
    const auto hostPath = HostPathOf(listed.dosPaths[i]);
    if (PlaysHere(outcome) && hostPath) screened.hostPaths.push_back(hostPath->string());
    FreeModule();
  }
  return screened;
}

void SayNothingToPlay() {
  std::cerr << "ondascope: no module to play; no WAV written\n";
}

// The whole program with the panel, as a script with no commands of its own that quits when
// the time is up or the last song of the list has ended.
int RunPanelRecording(MachineSetup setup, const RenderOptions& options) {
  if (!NameTheSong(setup)) return kExitFailed;
  const ScreenedFiles screened = ScreenFiles(setup);
  if (screened.hostPaths.empty()) {
    SayNothingToPlay();
    return WorseExitCode(screened.exitCode, kExitNoModule);
  }
  setup.fileArguments = screened.hostPaths;
  RememberFileWords(setup.fileArguments);
  // The files are screened already: what is left plays.
  startRequest.options.defectivePolicy = LoadAlways;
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
      const bool lastSong = fileList.current >= fileList.count;
      return started && lastSong && (sequencer.songEnded != 0 || !playing || WentRound(false));
    };
  }
  Recordings recordings;
  recordings.wav = options.output;
  recordings.taps = options.sound.taps;
  recordings.video = options.video;
  const int exitCode = RunRecorded(setup, commands, run, recordings, options.duration.value_or(0));
  return WorseExitCode(exitCode, screened.exitCode);
}

// The songs of one render, one after another into the same recording, as the program's file
// list plays them when each ends.
class SongRun {
 public:
  SongRun(pc::Machine& machine, const RenderOptions& options)
      : machine_(machine), options_(options) {}

  // Plays the module just loaded to its end, or until the render's time is up; a failure sets
  // `exitCode`. False when the render goes no further (a failure, or the time is up).
  bool Play(int& exitCode) {
    ScanSong();
    if (!recording_ && !StartRecording()) {
      exitCode = kExitFailed;
      outputFailed_ = true;
      return false;
    }
    StartPlayback();
    const std::uint16_t startRate = settings.mixingRate;
    bool goOn = true;
    try {
      if (!PlayToTheEnd(machine_, *recording_, end_)) {
        std::cerr << "ondascope: the device has played nothing for "
                  << kStalledDeviceNs / pc::kNsPerSecond
                  << " s of machine time; is the card jumpered as the program finds it?\n";
        exitCode = kExitFailed;
        goOn = false;
      }
    } catch (const pc::MachineStuck& stuck) {
      std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
      exitCode = kExitFailed;
      goOn = false;
    }
    if (WentRound(options_.duration.has_value())) {
      std::cerr << "ondascope: the song goes round for ever here; one pass rendered (--seconds "
                   "renders longer)\n";
    }
    if (settings.mixingRate < startRate) {
      // The player's overload path: blocks came before the last was mixed.
      std::cerr << "ondascope: the machine could not keep up; the mixing rate fell from "
                << startRate << " Hz to " << settings.mixingRate << " Hz\n";
    }
    StopPlayback();
    return goOn && !recording_->Failed() && machine_.clock().Now() < end_;
  }

  bool Started() const { return recording_ != nullptr; }
  // The WAV or a tap could not be started (told already).
  bool OutputFailed() const { return outputFailed_; }

  // Completes the WAV and the taps; false (with a line for each) when any failed.
  bool Finish() {
    std::string errors;
    if (FinishAll(*recording_, taps_, nullptr, errors)) return true;
    std::cerr << errors;
    return false;
  }

 private:
  // The WAV and the taps begin with the first song that plays: a render that finds none
  // leaves no file behind.
  bool StartRecording() {
    std::string error;
    recording_ = MixRecording::Start(machine_, options_.output, error);
    if (!recording_) {
      std::cerr << "ondascope: " << error << '\n';
      return false;
    }
    if (!taps_.Start(machine_, options_.sound.taps, error)) {
      std::cerr << "ondascope: --tap: " << error << '\n';
      recording_.reset();
      RemoveUnstarted(options_.output);
      return false;
    }
    end_ = options_.duration ? machine_.clock().Now() + *options_.duration : pc::kNever;
    return true;
  }

  pc::Machine& machine_;
  const RenderOptions& options_;
  std::unique_ptr<MixRecording> recording_;
  TapSet taps_;
  pc::TimeNs end_ = pc::kNever;
  bool outputFailed_ = false;
};

}  // namespace

int RunRender(const MachineSetup& given, const RenderOptions& options) {
  if (!options.video.empty()) return RunPanelRecording(given, options);
  MachineSetup setup = given;
  setup.quiet = true;
  if (!NameTheSong(setup)) return kExitFailed;
  auto machine = MakeMachine(setup);
  pc::MachineBinding binding(*machine);

  try {
    StartEngineFor(options.sound, options.options);
    const ListedFiles listed = ListFileArguments();
    int exitCode = listed.allFound ? kExitOk : kExitFailed;
    SongRun songs(*machine, options);
    for (std::size_t i = 0; i < listed.dosPaths.size(); ++i) {
      LoadModule(listed.dosPaths[i]);
      const std::string& name = listed.names[i];
      const LoadOutcome outcome = LastLoadOutcome();
      exitCode = WorseExitCode(exitCode, ExitCodeOf(outcome));
      SayWhatTheSignatureMeant(name, std::cerr);
      SayLoadOutcome(name, listed.dosPaths[i], outcome, WhatBecomesOf(outcome), std::cerr);
      const bool goOn = !PlaysHere(outcome) || songs.Play(exitCode);
      FreeModule();
      if (!goOn) break;
    }
    if (songs.OutputFailed()) return kExitFailed;
    if (!songs.Started()) {
      SayNothingToPlay();
      return WorseExitCode(exitCode, kExitNoModule);
    }
    if (!songs.Finish()) exitCode = kExitFailed;
    return exitCode;
  } catch (const pc::ProgramExit& exit) {
    // The engine stopped the program (no memory for its buffer).
    return exit.code;
  }
}

}  // namespace host
