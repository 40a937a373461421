#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "host/headless_run.h"
#include "host/info_command.h"
#include "host/machine_setup.h"
#include "host/script_runner.h"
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
  bool noMouse = false;
  app.add_flag("--no-mouse", noMouse, "run the machine without a mouse driver");
  std::string card = "sb16";
  app.add_option("--card", card,
                 "the Sound Blaster in the machine: KIND[,port=0x220,irq=5,dma=1,hdma=5], KIND "
                 "one of sb, sb20, sbpro, sb16, none (default sb16 at 220h, irq 5, dma 1 and 5)");
  CLI11_PARSE(app, argc, argv);

  host::MachineSetup setup;
  setup.executable = OwnExecutable(argv[0]);
  std::string cardError;
  const auto cardConfig = pc::ParseSoundBlasterConfig(card, cardError);
  if (!cardConfig) {
    std::cerr << "--card: " << cardError << '\n';
    return 2;
  }
  setup.card = *cardConfig;
  if (!infoFile.empty()) {
    setup.fileArguments = {infoFile};
    return host::RunInfo(setup, std::cout);
  }
  setup.fileArguments = files;
  setup.mouse = !noMouse;
  if (!script.empty()) {
    host::ScriptRunOptions options;
    options.finalScreenshot = screenshot;
    return host::RunScriptFile(setup, script, options);
  }
  // A plain run opens the window; with --screenshot it runs offline and quits at once.
  if (screenshot.empty()) return host::RunWindow(setup);
  return host::RunHeadless(setup, screenshot);
}
