/*
 * Turns the command line into an Invocation and then carries it out. TakeCommandLine parses the
 * options, refuses combinations that do not fit, fills in the machine setup and sound options and
 * settles on one kind of run; a refusal comes back as kExit with its exit code. RunInvocation
 * dispatches on that kind, first filling the shared startRequest for the runs that show the panel.
 * The tests go from the most special kind to the plain window, so their order decides which
 * options a run looks at.
 */
#include "host/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "host/child_process.h"
#include "host/headless_run.h"
#include "host/info_command.h"
#include "host/module_notes.h"
#include "host/render_command.h"
#include "host/script_runner.h"
#include "host/usage.h"
#include "host/wav_line_input.h"
#include "host/window_run.h"

namespace host {

namespace {

// The executable as the kernel knows it, so that the program file is found wherever it lies.
std::filesystem::path OwnExecutable(const char* argv0) {
  // The error_code overload reports failure without throwing: where the link cannot be read,
  // argv[0] serves instead, and it may be a relative path.
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(argv0) : self;
}

// Marks the invocation as a usage failure and hands it back, so a caller can print its reason and
// return in one step.
Invocation& Usage(Invocation& taken) {
  taken.kind = Invocation::Kind::kExit;
  taken.exitCode = kUsageExitCode;
  return taken;
}

}  // namespace

Invocation TakeCommandLine(int argc, const char* const* argv) {
  Invocation taken;
  // Holds until a kind of run is chosen further down, so the return after a failed parse needs to
  // set only the exit code.
  taken.kind = Invocation::Kind::kExit;
  CLI::App app{"Ondascope: a four-channel MOD player with live visualisations, on an emulated PC"};
  app.set_version_flag("--version", "Ondascope 2.0");
  std::vector<std::string> files;
  std::string infoFile;
  app.add_option("FILE", files, "module file(s) to play");
  app.add_option("--info", infoFile, "print what the loader finds in FILE as JSON, then exit");
  std::string screenshot;
  app.add_option("--screenshot", screenshot,
                 "run in offline time and save the last screen the program showed before it "
                 "left (the panel, not the exit text) as a PNG");
  std::string script;
  app.add_option(
      "--script", script,
      "run in offline time driven by the commands of a script file (see docs/scripting.md)");
  bool noMouse = false;
  app.add_flag("--no-mouse", noMouse, "run the machine without a mouse driver");
  std::string card = "sb16";
  app.add_option("--card", card,
                 "the Sound Blaster in the machine: KIND[,port=0x220,irq=5,dma=1,hdma=5], KIND "
                 "one of sb, sb20, sbpro, sb16, none (default sb16 at 220h, irq 5, dma 1 and 5)");

  std::string render;
  app.add_option("--render", render,
                 "play FILE (the demo song without one) in offline time into a 16-bit stereo "
                 "48 kHz WAV, without the panel; with --script, record the whole scripted run");
  std::string deviceName;
  app.add_option("--device", deviceName,
                 "start on this play device: " + PlayDeviceNames() + " (default speaker)");
  // -1 stands for an option not given, here and for the other numbers below. The later tests ask
  // for >= 0, so an explicit --rate 0 is passed on while a missing one leaves sound.rate as it
  // was.
  long rate = -1;
  app.add_option("--rate", rate, "starting mixing rate in Hz (the device clamps it)")
      ->check(WholeNumberFrom(0, 65535));
  std::string video;
  app.add_option("--video", video,
                 "with --script or --render: also write what the screen shows, with the "
                 "speakers' sound, as a video in offline time (OUT.mp4, OUT.webm, or OUT.mkv for "
                 "a lossless one; see docs/video.md)");
  double seconds = -1;
  app.add_option("--seconds", seconds, "with --render: stop after this much machine time")
      ->check(DecimalNumberUpTo(1e6));
  // Repeated taps gather in one flat list: --tap sb a.wav --tap fm b.wav gives sb, a.wav, fm,
  // b.wav, which the loop further down takes two at a time.
  std::vector<std::string> tapArguments;
  app.add_option("--tap", tapArguments,
                 "also write one device's own stream (lpt1, lpt2, stereoinone, speaker, fm, sb) at "
                 "its own rate: --tap DEV OUT.wav; may be repeated")
      ->expected(2)
      // Two words and no more: the module named after them is the FILE, not a third word.
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  std::string lineIn = "none";
  app.add_option("--line-in", lineIn,
                 "what the card's line input hears in \"ADC Mode\": a sound file (any format "
                 "and rate libsndfile reads, played from the first sample recorded, silent "
                 "after its end), capture[:NAME] (the host's recording device, in the window) "
                 "or none (silence, the default)");
  long cpuCost = -1;
  app.add_option("--cpu-cost", cpuCost,
                 "turn the CPU cost model on: mixing one frame of one channel costs this many "
                 "nanoseconds of machine time")
      ->check(WholeNumberFrom(0, 1'000'000));
  std::string cpu;
  app.add_option("--cpu", cpu,
                 "cost the machine's work as this processor would (mixing, interrupts, port "
                 "accesses; see docs/performance.md): " +
                     CpuPresetNames())
      ->check(CpuPresetName());
  long latencyMs = -1;
  app.add_option("--latency", latencyMs,
                 "in the window, how soon what a key does is heard, in milliseconds (default "
                 "40): lower answers sooner, higher keeps the sound whole on a busier computer")
      ->check(WholeNumberFrom(10, 500));
  std::vector<std::string> dosEnvironment;
  app.add_option("--dos-env", dosEnvironment,
                 "set a variable of the machine's DOS environment: NAME=VALUE (an empty VALUE "
                 "removes it, as --dos-env COMSPEC= does); may be repeated")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  std::string dosChild;
  // How the machine's DOS starts a second copy of the program; not for people.
  app.add_option(kDosChildOption, dosChild)->group("");
  app.footer(
      "Exit codes: 0 the program ended normally; 1 a file could not be read or written, or the "
      "run failed; 2 the command line could not be taken (a word on the standard error says "
      "why).\n");
  // CLI11 also throws for --help and --version, so the catch is not for mistakes alone;
  // ParseFailed answers the exit code.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    taken.exitCode = ParseFailed(app, error);
    return taken;
  }

  // A tap given before another option gets only the words up to it.
  if (tapArguments.size() % 2 != 0) {
    std::cerr << "ondascope: --tap takes two words, DEV OUT.wav; \"" << tapArguments.back()
              << "\" has no file after it\n";
    return Usage(taken);
  }
  if (!video.empty()) {
    if (script.empty() && render.empty()) {
      std::cerr << "ondascope: --video goes with --script or --render (it records a run)\n";
      return Usage(taken);
    }
    const std::string problem = VideoOutputProblem(video);
    if (!problem.empty()) {
      std::cerr << "ondascope: --video: " << problem << '\n';
      return Usage(taken);
    }
  }
  MachineSetup& setup = taken.setup;
  setup.executable = OwnExecutable(argv[0]);
  for (const std::string& entry : dosEnvironment) {
    // An entry without '=' fails the first test, which also catches the empty string before
    // front() looks at it. COMSPEC= passes, with an empty value; =VALUE is refused because it
    // names no variable.
    if (entry.find('=') == std::string::npos || entry.front() == '=') {
      std::cerr << "ondascope: --dos-env takes NAME=VALUE, not \"" << entry << "\"\n";
      return Usage(taken);
    }
  }
  setup.environment = dosEnvironment;
  // Settled before the card, file and sound options are looked at: what a child gets from here is
  // the executable, the environment and the decoded handoff, and the rest of the setup keeps its
  // defaults.
  if (!dosChild.empty()) {
    // A second copy runs offline, without window or sound; its text screen is its output.
    setup.handoff = pc::ChildHandoff::Decode(dosChild);
    if (!setup.handoff) {
      std::cerr << "ondascope: " << kDosChildOption << ": not a handoff of the machine\n";
      return Usage(taken);
    }
    taken.kind = Invocation::Kind::kChild;
    return taken;
  }
  std::string cardError;
  const auto cardConfig = pc::ParseSoundBlasterConfig(card, cardError);
  if (!cardConfig) {
    std::cerr << "ondascope: --card: " << cardError << '\n';
    return Usage(taken);
  }
  setup.card = *cardConfig;
  // Only the file named by --info goes into the setup; FILE words are left aside. The card has
  // been parsed by now, so a bad --card fails here too.
  if (!infoFile.empty()) {
    setup.fileArguments = {infoFile};
    taken.kind = Invocation::Kind::kInfo;
    return taken;
  }
  setup.fileArguments = files;
  setup.mouse = !noMouse;
  // The result is dereferenced untested, which relies on the CpuPresetName check having let
  // through only names the lookup knows.
  if (!cpu.empty()) setup.cpuCosts = pc::FindCpuPreset(cpu)->costs;
  if (!ApplyLineIn(lineIn, setup, std::cerr)) return Usage(taken);
  if (setup.captureDevice && (!render.empty() || !script.empty() || !screenshot.empty())) {
    std::cerr << "ondascope: --line-in capture is heard in the window only; this run hears "
                 "silence\n";
  }
  if (cpuCost >= 0) setup.mixFrameCost = cpuCost;

  SoundOptions& sound = taken.sound;
  if (!deviceName.empty()) {
    sound.device = ParsePlayDevice(deviceName);
    if (!sound.device) {
      std::cerr << "ondascope: --device: unknown device \"" << deviceName << "\"; the devices are "
                << PlayDeviceNames() << '\n';
      return Usage(taken);
    }
  }
  // The bound keeps the narrowing to 16 bits from wrapping.
  if (rate >= 0) sound.rate = static_cast<std::uint16_t>(std::min(rate, 65535L));
  for (std::size_t i = 0; i + 1 < tapArguments.size(); i += 2) {
    sound.taps.emplace_back(tapArguments[i], tapArguments[i + 1]);
  }
  taken.script = script;
  taken.screenshot = screenshot;
  taken.render = render;
  taken.video = video;
  // Seconds become whole nanoseconds: 1.5 gives 1,500,000,000. The option's limit of a million
  // seconds gives 1e15, well within 64 bits.
  if (seconds >= 0) taken.duration = std::llround(seconds * 1e9);
  if (latencyMs >= 0) taken.latency = latencyMs * pc::kNsPerMillisecond;
  // Rendering without a script leaves here, so the tests below see only the other kinds. With both
  // --render and --script the run is a script: --seconds is then refused, while --tap is allowed
  // because there is a render for it to go with.
  if (!render.empty() && script.empty()) {
    taken.kind = Invocation::Kind::kRender;
    return taken;
  }

  if (seconds >= 0) {
    std::cerr << "ondascope: --seconds goes with --render alone (a script sets its own length)\n";
    return Usage(taken);
  }
  if (!sound.taps.empty() && render.empty()) {
    std::cerr << "ondascope: --tap goes with --render\n";
    return Usage(taken);
  }
  // A plain run opens the window; with --screenshot it runs offline and quits at once.
  if (!script.empty()) {
    taken.kind = Invocation::Kind::kScript;
  } else {
    taken.kind = screenshot.empty() ? Invocation::Kind::kWindow : Invocation::Kind::kScreenshot;
  }
  return taken;
}

// Works in two stages: the exit, child and info kinds return before startRequest is touched; the
// others pass through the default case, have it filled and are told apart by the second switch. It
// must be filled before any of those runs begins, since the program starts inside them.
int RunInvocation(const Invocation& taken) {
  switch (taken.kind) {
    case Invocation::Kind::kExit:
      return taken.exitCode;
    case Invocation::Kind::kChild:
      return RunHeadless(taken.setup);
    case Invocation::Kind::kInfo:
      return RunInfo(taken.setup, std::cout, std::cerr);
    default:
      break;
  }
  // The program's start, for every run that shows the panel.
  startRequest.playDevice = taken.sound.device;
  startRequest.mixingRate = taken.sound.rate;
  startRequest.moduleRead = SayModuleRead;
  // Detection runs inside the program: a device its card cannot serve is refused there.
  startRequest.deviceRefused = [](std::uint8_t device) { SayDeviceRefused(device, std::cerr); };
  RenderOptions recording;
  recording.output = taken.render;
  recording.sound = taken.sound;
  recording.video = taken.video;
  switch (taken.kind) {
    case Invocation::Kind::kRender:
      recording.duration = taken.duration;
      return RunRender(taken.setup, recording);
    case Invocation::Kind::kScript: {
      ScriptRunOptions options;
      options.finalScreenshot = taken.screenshot;
      // Either output makes it a recording, so a script with --video alone goes the second way,
      // with an empty recording.output.
      if (taken.render.empty() && taken.video.empty()) {
        return RunScriptFile(taken.setup, taken.script, options);
      }
      return RunScriptRecording(taken.setup, taken.script, options, recording);
    }
    case Invocation::Kind::kScreenshot:
      return RunHeadless(taken.setup, taken.screenshot);
    default: {
      WindowRunOptions window;
      // Without --latency the default in WindowRunOptions stands.
      if (taken.latency) window.latency = *taken.latency;
      return RunWindow(taken.setup, window);
    }
  }
}

}  // namespace host
