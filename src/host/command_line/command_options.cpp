/*
 * Declares the options and turns their parsed words into an Invocation. DeclareOptions binds each
 * option to a field of OptionWords, and checks on single words run during the parse. ApplyOptions
 * runs after it: it reads the card, has Complaint compare the options with each other, then copies
 * the values over and picks the kind of run. An option that was not given keeps the field's
 * default, -1 or an empty string for most, and the later code takes that as "leave this alone".
 * Errors are one line on the stream, followed by false.
 */
#include "host/command_line/command_options.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "host/command_line/line_in_option.h"
#include "host/command_line/play_options.h"
#include "host/command_line/usage.h"
#include "host/machine/child_process.h"
#include "host/video/video_format.h"
#include "pc/board/cpu_presets.h"

namespace host {

namespace {

// A switch of the Misc tab: "--NAME" turns it on, "--no-NAME" off, neither leaves it to the
// saved settings. The two exclude each other.
void DeclareSwitch(CLI::App& app, const std::string& name, const std::string& help, int& value) {
  // The callback runs during the parse and writes through the reference, so `value` must still
  // exist then. When neither form is given no callback runs and the field keeps its -1.
  CLI::Option* on = app.add_flag_callback(
      "--" + name, [&value] { value = 1; }, help);
  CLI::Option* off = app.add_flag_callback(
      "--no-" + name, [&value] { value = 0; }, "turns --" + name + " off");
  // Giving both, as in "--loop --no-loop", fails the parse instead of letting the last one win.
  on->excludes(off);
}

// Keeps "not given" apart from "off": -1 becomes no value, 0 becomes a present 0 and 1 a present
// 1. Testing for zero instead would lose every "--no-" form.
std::optional<std::uint8_t> Given(int value) {
  if (value < 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

// Binds by reference, so `words` must live until the parse is over. Nothing here compares two
// options, because the order in which they arrive is up to the user; that waits for Complaint.
void DeclareOptions(CLI::App& app, OptionWords& words) {
  app.add_option("FILE", words.files,
                 "module file(s) to play, one after another: a file or a DOS pattern each "
                 "(\".MOD\" added to a name without an extension)");
  app.add_option("--info", words.info,
                 "print what the loader finds in FILE (and in each further FILE) as JSON, one "
                 "object a line, then exit");
  app.add_option("--screenshot", words.screenshot,
                 "run in offline time and save the last screen the program showed before it "
                 "left (the panel, not the exit text) as a PNG");
  app.add_option(
      "--script", words.script,
      "run in offline time driven by the commands of a script file (see docs/scripting.md)");
  app.add_flag("--no-mouse", words.noMouse, "run the machine without a mouse driver");
  app.add_option("--card", words.card,
                 "the Sound Blaster in the machine: KIND[,port=0x220,irq=5,dma=1,hdma=5], KIND "
                 "one of sb, sb20, sbpro, sb16, none (default sb16 at 220h, irq 5, dma 1 and 5)");
  app.add_option("--render", words.render,
                 "play the FILEs one after another (the demo song without one) in offline time "
                 "into a 16-bit stereo 48 kHz WAV, without the panel; with --script, record the "
                 "whole scripted run");
  app.add_option("--device", words.device,
                 "start on this play device: " + PlayDeviceNames() + " (default speaker)");
  // The upper bound is the largest value of the 16-bit rate in SoundOptions, into which
  // ApplyOptions narrows it.
  app.add_option("--rate", words.rate, "starting mixing rate in Hz (the device clamps it)")
      ->check(WholeNumberFrom(0, 65535));
  // Each switch has its "--no-" form, to turn off for one run what the saved settings turn on.
  DeclareSwitch(app, "tempo",
                "Fxx from 20h sets the tempo, as the trackers do (\"Tempo commands\" in the Misc "
                "tab); without it every song keeps 50 ticks a second",
                words.tempo);
  DeclareSwitch(app, "loop",
                "at the end of the order list the song starts again (\"Loop MoD\"); a render "
                "without --seconds stops after one pass",
                words.loop);
  DeclareSwitch(app, "backward-jumps",
                "obey a position jump back to a place the song has played, which ends it "
                "otherwise (\"Allow backward jumps\")",
                words.backwardJumps);
  DeclareSwitch(app, "stereo-mixing",
                "on the stereo devices each side hears a part of the other (\"Stereo mixing\")",
                words.stereoMixing);
  app.add_option("--defective", words.defective,
                 "a module that loads with errors: skip, load, or ask (the default; a render "
                 "cannot ask and plays it)")
      ->check(CLI::IsMember({"skip", "load", "ask"}));
  app.add_option("--video", words.video,
                 "with --script or --render: also write what the screen shows, with the "
                 "speakers' sound, as a video in offline time (OUT.mp4, OUT.webm, or OUT.mkv for "
                 "a lossless one; see docs/video.md)");
  app.add_option("--seconds", words.seconds, "with --render: stop after this much machine time")
      ->check(DecimalNumberUpTo(1e6));
  // Repeated taps collect in one flat list: "--tap sb a.wav --tap fm b.wav" leaves sb, a.wav, fm,
  // b.wav. Complaint and ApplyOptions walk it two words at a time.
  app.add_option("--tap", words.taps,
                 "also write one device's own stream (" + TapNames() +
                     ") at its own rate: --tap DEV OUT.wav; may be repeated")
      ->expected(2)
      // Two words and no more: the module named after them is the FILE, not a third word.
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--line-in", words.lineIn,
                 "what the card's line input hears in \"ADC Mode\": a sound file (any format "
                 "and rate libsndfile reads, played from the first sample recorded, silent "
                 "after its end), capture[:NAME] (the host's recording device, in the window) "
                 "or none (silence, the default)");
  app.add_option("--cpu-cost", words.cpuCost,
                 "turn the CPU cost model on: mixing one frame of one channel costs this many "
                 "nanoseconds of machine time")
      ->check(WholeNumberFrom(0, 1'000'000));
  app.add_option("--cpu", words.cpu,
                 "cost the machine's work as this processor would (mixing, interrupts, port "
                 "accesses; see docs/performance.md): " +
                     CpuPresetNames())
      ->check(CpuPresetName());
  app.add_option("--latency", words.latencyMs,
                 "in the window, how soon what a key does is heard, in milliseconds (default "
                 "40): lower answers sooner, higher keeps the sound whole on a busier computer")
      ->check(WholeNumberFrom(10, 500));
  // Takes one word per use, so that in "--dos-env A=1 SONG.MOD" the module stays a FILE; TakeAll
  // keeps the entries of repeated uses.
  app.add_option("--dos-env", words.dosEnvironment,
                 "set a variable of the machine's DOS environment: NAME=VALUE (an empty VALUE "
                 "removes it, as --dos-env COMSPEC= does); may be repeated")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // How the machine's DOS starts a second copy of the program; not for people.
  app.add_option(kDosChildOption, words.dosChild)->group("");
}

namespace {

// The checks between options; the first complaint, or nothing.
std::string Complaint(const OptionWords& words, const pc::SoundBlasterConfig& card) {
  // A tap given before another option gets only the words up to it.
  if (words.taps.size() % 2 != 0) {
    // An odd size means at least one word, so back() has something to return.
    return "--tap takes two words, DEV OUT.wav; \"" + words.taps.back() + "\" has no file after it";
  }
  // The size is even from here on, so each step of two lands on a device name, with its file at i
  // + 1.
  for (std::size_t i = 0; i < words.taps.size(); i += 2) {
    const std::string& name = words.taps[i];
    if (!IsTapName(name)) {
      return "--tap: no sound device called \"" + name + "\"; there are " + TapNames();
    }
    // Needs the parsed card, which is why ApplyOptions reads --card before it asks for complaints.
    if (name == "sb" && card.model == pc::SoundBlasterModel::kNone) {
      return "--tap sb: the machine has no Sound Blaster (--card none)";
    }
  }
  if (!words.video.empty()) {
    if (words.script.empty() && words.render.empty()) {
      return "--video goes with --script or --render (it records a run)";
    }
    // Looks at the file system, so a bad extension or folder is reported before the run starts,
    // not after a long recording.
    const std::string problem = VideoOutputProblem(words.video);
    if (!problem.empty()) return "--video: " + problem;
  }
  for (const std::string& entry : words.dosEnvironment) {
    // The test for a missing '=' comes first, so front() is not reached for an empty entry.
    // "COMSPEC=" passes, since an empty value is allowed; "=X" has no name and is refused.
    if (entry.find('=') == std::string::npos || entry.front() == '=') {
      return "--dos-env takes NAME=VALUE, not \"" + entry + "\"";
    }
  }
  if (!words.device.empty() && !ParsePlayDevice(words.device)) {
    return "--device: unknown device \"" + words.device + "\"; the devices are " +
           PlayDeviceNames();
  }
  if (words.render.empty()) {
    // Zero counts as given, so "--seconds 0" without --render is refused too; -1 is the mark for
    // absent.
    if (words.seconds >= 0) return "--seconds goes with --render";
    if (!words.taps.empty()) return "--tap goes with --render";
  } else if (!words.script.empty() && words.seconds >= 0) {
    // Reached with --render and --script together. Taps are accepted in that combination, a length
    // is not.
    return "--seconds goes with --render alone (a script sets its own length)";
  }
  return {};
}

}  // namespace

// The order matters: a child handoff returns before anything else is looked at, the card comes
// before the checks that depend on it, and --info returns before the settings that matter only to
// a run. On failure `taken` may be partly filled, and the caller must not run it.
bool ApplyOptions(const OptionWords& words, const std::filesystem::path& executable,
                  Invocation& taken, std::ostream& errors) {
  MachineSetup& setup = taken.setup;
  setup.executable = executable;
  setup.environment = words.dosEnvironment;
  if (!words.dosChild.empty()) {
    // A second copy runs offline, without window or sound; its text screen is its output.
    setup.handoff = pc::ChildHandoff::Decode(words.dosChild);
    // Decode answers an empty optional for words it cannot read, and the run is refused.
    if (!setup.handoff) {
      errors << "ondascope: " << kDosChildOption << ": not a handoff of the machine\n";
      return false;
    }
    taken.kind = Invocation::Kind::kChild;
    return true;
  }
  std::string cardError;
  const auto card = pc::ParseSoundBlasterConfig(words.card, cardError);
  if (!card) {
    errors << "ondascope: --card: " << cardError << '\n';
    return false;
  }
  setup.card = *card;
  // An empty string means no complaint.
  if (const std::string complaint = Complaint(words, *card); !complaint.empty()) {
    errors << "ondascope: " << complaint << '\n';
    return false;
  }
  OptionRequest& options = taken.options;
  options.tempoCommands = Given(words.tempo);
  options.loopSong = Given(words.loop);
  options.backwardJumps = Given(words.backwardJumps);
  options.stereoMixing = Given(words.stereoMixing);
  if (!words.defective.empty()) {
    // The parser has let through just the three words, so whatever is neither skip (0) nor load
    // (1) is ask (2). Without the option the policy stays unset.
    options.defectivePolicy = words.defective == "skip" ? 0 : words.defective == "load" ? 1 : 2;
  }
  // The files of --info come first, then the plain ones: "B.MOD --info A.MOD" lists A.MOD before
  // B.MOD. Returning here also means that --line-in is not opened and the mouse, CPU and sound
  // options are left unapplied.
  if (!words.info.empty()) {
    setup.fileArguments = words.info;
    setup.fileArguments.insert(setup.fileArguments.end(), words.files.begin(), words.files.end());
    taken.kind = Invocation::Kind::kInfo;
    return true;
  }
  setup.fileArguments = words.files;
  setup.mouse = !words.noMouse;
  // The lookup answers null for an unknown name; dereferencing it relies on the CpuPresetName
  // check made during the parse.
  if (!words.cpu.empty()) setup.cpuCosts = pc::FindCpuPreset(words.cpu)->costs;
  // Opens the sound file, so it waits until the checks between options have passed.
  if (!ApplyLineIn(words.lineIn, setup, errors)) return false;
  // A warning, not a refusal: the run goes ahead. The device is tested for presence, so plain
  // "capture" with an empty name counts as well.
  if (setup.captureDevice &&
      (!words.render.empty() || !words.script.empty() || !words.screenshot.empty())) {
    errors << "ondascope: --line-in capture is heard in the window only; this run hears "
              "silence\n";
  }
  // Zero is a real cost and is applied; only the -1 of a missing option leaves the setup's own
  // value.
  if (words.cpuCost >= 0) setup.mixFrameCost = words.cpuCost;
  if (words.latencyMs >= 0) taken.latency = words.latencyMs * pc::kNsPerMillisecond;

  SoundOptions& sound = taken.sound;
  // Complaint has already refused unknown names, so the optional holds a device here.
  if (!words.device.empty()) sound.device = ParsePlayDevice(words.device);
  // Narrowing without a limit would wrap: 65536 would become 0. The parser's range check already
  // stops at 65535, and the min keeps the cast in range even if that check changes.
  if (words.rate >= 0) sound.rate = static_cast<std::uint16_t>(std::min(words.rate, 65535L));
  for (std::size_t i = 0; i + 1 < words.taps.size(); i += 2) {
    sound.taps.emplace_back(words.taps[i], words.taps[i + 1]);
  }
  taken.script = words.script;
  taken.screenshot = words.screenshot;
  taken.render = words.render;
  taken.video = words.video;
  // Seconds become nanoseconds, rounded to the nearest: 2.5 gives 2,500,000,000. The parser's
  // limit of 1,000,000 seconds gives 10^15, well inside 64 bits.
  if (words.seconds >= 0) taken.duration = std::llround(words.seconds * 1e9);
  // A script outranks a render: with both, the kind is kScript and the WAV path travels along in
  // `render`. A screenshot path changes the kind only when neither is given, but is passed on in
  // each case.
  if (!words.render.empty() && words.script.empty()) {
    taken.kind = Invocation::Kind::kRender;
  } else if (!words.script.empty()) {
    taken.kind = Invocation::Kind::kScript;
  } else {
    // A plain run opens the window; with --screenshot it runs offline and quits at once.
    taken.kind =
        words.screenshot.empty() ? Invocation::Kind::kWindow : Invocation::Kind::kScreenshot;
  }
  return true;
}

}  // namespace host
