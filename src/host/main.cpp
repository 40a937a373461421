#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "host/headless_run.h"
#include "host/info_command.h"
#include "host/machine_setup.h"
#include "host/script_runner.h"
#include "host/sound_recording.h"
#include "host/window_run.h"

namespace {

// The executable as the kernel knows it, so that the program file is found wherever it lies.
std::filesystem::path OwnExecutable(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Ondascope: a four-channel MOD player with live visualisations, on an emulated PC"};
  app.set_version_flag("--version", "Ondascope 2.0");
  std::vector<std::string> files;
  std::string infoFile;
  app.add_option("FILE", files, "module file(s) to play");
  app.add_option("--info", infoFile, "print what the loader finds in FILE as JSON, then exit");
  std::string screenshot;
  app.add_option("--screenshot", screenshot, "save what the screen shows at the end as a PNG");
  std::string script;
  app.add_option("--script", script,
                 "run in offline time driven by the commands of a script file (see README)");
  std::string render;
  app.add_option("--render", render,
                 "run in offline time and record the speakers from the start to a WAV file");
  bool noMouse = false;
  app.add_flag("--no-mouse", noMouse, "run the machine without a mouse driver");
  CLI11_PARSE(app, argc, argv);

  host::MachineSetup setup;
  setup.executable = OwnExecutable(argv[0]);
  if (!infoFile.empty()) {
    setup.fileArguments = {infoFile};
    return host::RunInfo(setup, std::cout);
  }
  setup.fileArguments = files;
  setup.mouse = !noMouse;
  // A plain run opens the window; the offline options run without one.
  if (script.empty() && render.empty() && screenshot.empty()) return host::RunWindow(setup);
  host::ScriptRunOptions options;
  options.finalScreenshot = screenshot;
  std::unique_ptr<host::SpeakerRecording> recording;
  std::string recordingError;
  bool recorded = false;
  if (!render.empty()) {
    options.prepare = [&](pc::Machine& machine) {
      recording = host::SpeakerRecording::Start(machine, render, recordingError);
    };
    options.timeAdvanced = [&](pc::Machine&, pc::TimeNs) {
      if (recording) recording->Pump();
    };
    options.finished = [&](pc::Machine&) {
      recorded = recording && recording->Finish(recordingError);
      recording.reset();  // it holds on to the machine, which goes now
    };
  }
  const int exitCode = script.empty() ? host::RunHeadless(setup, options)
                                      : host::RunScriptFile(setup, script, options);
  if (!render.empty() && !recorded) {
    std::cerr << "ondascope: no recording: " << recordingError << '\n';
    return 1;
  }
  return exitCode;
}
