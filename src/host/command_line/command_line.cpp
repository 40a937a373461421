#include "host/command_line/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/program.h"
#include "host/command_line/command_options.h"
#include "host/command_line/usage.h"
#include "host/offline/script_player.h"
#include "host/reports/exit_codes.h"
#include "host/reports/file_arguments.h"
#include "host/reports/module_notes.h"
#include "host/runs/headless_run.h"
#include "host/runs/info_run.h"
#include "host/runs/render_run.h"
#include "host/runs/window_run.h"

namespace host {

namespace {

// The executable as the kernel knows it, so that the program file is found wherever it lies.
std::filesystem::path OwnExecutable(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(argv0) : self;
}

}  // namespace

Invocation TakeCommandLine(int argc, const char* const* argv) {
  Invocation taken;
  taken.kind = Invocation::Kind::kExit;
  const std::filesystem::path executable = OwnExecutable(argv[0]);
  CLI::App app{"Ondascope: a four-channel MOD player with live visualisations, on an emulated PC"};
  app.set_version_flag("--version", "Ondascope 2.0");
  OptionWords words;
  DeclareOptions(app, words);
  app.footer(ExitCodesText() + "\n" + WhereTheDocumentationIs(executable) + "\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    taken.exitCode = ParseFailed(app, error);
    return taken;
  }
  if (!ApplyOptions(words, executable, taken, std::cerr)) {
    taken.kind = Invocation::Kind::kExit;
    taken.exitCode = kUsageExitCode;
  }
  return taken;
}

namespace {

// A code from the program that means nothing here (the run-time environment's 203, out of
// memory) is a failed run.
int HostExitCode(int programCode) {
  for (const ExitCodeMeaning& meaning : ExitCodeMeanings()) {
    if (meaning.code == programCode) return programCode;
  }
  return kExitFailed;
}

int RunWithPanel(const Invocation& taken) {
  // The program's start, for every run that shows the panel.
  startRequest.playDevice = taken.sound.device;
  startRequest.mixingRate = taken.sound.rate;
  startRequest.options = taken.options;
  startRequest.moduleRead = SayModuleRead;
  startRequest.searchFailed = SaySearchFailed;
  // Detection runs inside the program: a device its card cannot serve is refused there.
  startRequest.deviceRefused = [](std::uint8_t device) { SayDeviceRefused(device, std::cerr); };
  RenderOptions recording;
  recording.output = taken.render;
  recording.sound = taken.sound;
  recording.video = taken.video;
  recording.options = taken.options;
  switch (taken.kind) {
    case Invocation::Kind::kRender:
      recording.duration = taken.duration;
      return RunRender(taken.setup, recording);
    case Invocation::Kind::kScript: {
      ScriptRunOptions options;
      options.finalScreenshot = taken.screenshot;
      if (taken.render.empty() && taken.video.empty()) {
        return RunScriptFile(taken.setup, taken.script, options);
      }
      return RunScriptRecording(taken.setup, taken.script, options, recording);
    }
    case Invocation::Kind::kScreenshot:
      return RunHeadless(taken.setup, taken.screenshot);
    default: {
      WindowRunOptions window;
      if (taken.latency) window.latency = *taken.latency;
      return RunWindow(taken.setup, window);
    }
  }
}

}  // namespace

int RunInvocation(const Invocation& taken) {
  // Reports name a file as it was typed.
  RememberFileWords(taken.setup.fileArguments);
  switch (taken.kind) {
    case Invocation::Kind::kExit:
      return taken.exitCode;
    case Invocation::Kind::kChild:
      // The parent's DOS hears the program's own code, as its EXEC would.
      return RunHeadless(taken.setup);
    case Invocation::Kind::kInfo:
      return RunInfo(taken.setup, taken.options, std::cout, std::cerr);
    default:
      return HostExitCode(RunWithPanel(taken));
  }
}

}  // namespace host
