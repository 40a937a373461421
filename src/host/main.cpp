#include <cstdint>
#include <iostream>

#include "app/program.h"
#include "host/built_in_program_file.h"
#include "host/command_line/command_line.h"
#include "host/reports/exit_codes.h"
#include "host/reports/file_arguments.h"
#include "host/reports/module_notes.h"
#include "host/runs/headless_run.h"
#include "host/runs/info_run.h"
#include "host/runs/render_run.h"
#include "host/runs/script_run.h"
#include "host/runs/window_run.h"

namespace {

using host::Invocation;

// A code from the program that means nothing here (the run-time environment's 203, out of
// memory) is a failed run.
int HostExitCode(int programCode) {
  for (const host::ExitCodeMeaning& meaning : host::ExitCodeMeanings()) {
    if (meaning.code == programCode) return programCode;
  }
  return host::kExitFailed;
}

int RunWithPanel(const Invocation& taken) {
  // The program's start, for every run that shows the panel.
  startRequest.playDevice = taken.sound.device;
  startRequest.mixingRate = taken.sound.rate;
  startRequest.options = taken.options;
  startRequest.moduleRead = host::SayModuleRead;
  startRequest.searchFailed = host::SaySearchFailed;
  // Detection runs inside the program: a device its card cannot serve is refused there.
  startRequest.deviceRefused = [](std::uint8_t device) {
    host::SayDeviceRefused(device, std::cerr);
  };
  switch (taken.kind) {
    case Invocation::Kind::kRender: {
      host::RenderOptions render;
      render.output = taken.render;
      render.duration = taken.duration;
      render.sound = taken.sound;
      render.options = taken.options;
      render.video = taken.video;
      return host::RunRender(taken.setup, render);
    }
    case Invocation::Kind::kScript: {
      host::ScriptRunOptions options;
      options.finalScreenshot = taken.screenshot;
      if (taken.render.empty() && taken.video.empty()) {
        return host::RunScriptFile(taken.setup, taken.script, options);
      }
      host::Recordings recordings;
      recordings.wav = taken.render;
      recordings.taps = taken.sound.taps;
      recordings.video = taken.video;
      return host::RunScriptRecording(taken.setup, taken.script, options, recordings);
    }
    case Invocation::Kind::kScreenshot:
      return host::RunHeadless(taken.setup, taken.screenshot);
    default: {
      host::WindowRunOptions window;
      if (taken.latency) window.latency = *taken.latency;
      return host::RunWindow(taken.setup, window);
    }
  }
}

// The run the command line asked for; answers the process's exit code.
int RunInvocation(const Invocation& taken) {
  // Reports name a file as it was typed.
  host::RememberFileWords(taken.setup.fileArguments);
  switch (taken.kind) {
    case Invocation::Kind::kExit:
      return taken.exitCode;
    case Invocation::Kind::kChild:
      // The parent's DOS hears the program's own code, as its EXEC would.
      return host::RunHeadless(taken.setup);
    case Invocation::Kind::kInfo:
      return host::RunInfo(taken.setup, taken.options, std::cout, std::cerr);
    default:
      return HostExitCode(RunWithPanel(taken));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Invocation invocation = host::TakeCommandLine(argc, argv);
  invocation.setup.programFile = host::BuiltInProgramFile();
  return RunInvocation(invocation);
}
