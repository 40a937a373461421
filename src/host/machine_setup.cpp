/*
 * Builds a machine from the settings of one run and parses the name of the LPT1 attachment.
 * Options are fixed before construction; costs, line input, drives and the program are set on the
 * finished machine. Drives come before the arguments, whose DOS paths depend on them.
 */
#include "host/machine_setup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace host {

namespace fs = std::filesystem;

std::unique_ptr<pc::Machine> MakeMachine(const MachineSetup& setup) {
  pc::MachineOptions options;
  options.poolBytes = setup.poolBytes;
  options.lpt1 = setup.lpt1;
  options.mouseDriver = setup.mouse;
  options.soundBlaster = setup.card;
  if (!setup.quiet) {
    options.consoleLine = [](std::string_view line) { std::cout << line << '\n' << std::flush; };
  }
  options.report = [](std::string_view text) { std::cerr << text << '\n'; };
  auto machine = std::make_unique<pc::Machine>(options);
  if (setup.cpuCosts) {
    machine->SetCpuCostModel(true);
    machine->SetCpuCosts(*setup.cpuCosts);
  }
  // The line input needs a card to plug into; with none configured it is left unused.
  if (setup.lineIn && machine->soundBlaster() != nullptr) {
    machine->soundBlaster()->PlugLineIn(setup.lineIn);
  }
  // Set after the processor's costs so that it overrides their mixing figure, and enough by itself
  // to turn the model on.
  if (setup.mixFrameCost) {
    machine->SetCpuCostModel(true);
    machine->SetMixFrameCost(*setup.mixFrameCost);
  }

  pc::DosFileSystem& files = machine->dos().files();
  files.AddEmptyDrive(0);
  files.AddEmptyDrive(1);
  files.MapDrive(2, "/");
  const char* home = std::getenv("HOME");
  // An unset or empty HOME makes D: a second view of the root.
  files.MapDrive(3, home != nullptr && *home != '\0' ? fs::path(home) : fs::path("/"));

  std::error_code error;
  const fs::path executable = fs::weakly_canonical(fs::absolute(setup.executable, error), error);
  files.AddNameBinding(executable.parent_path(),
                       pc::NameBinding{executable.stem().string(), kProgramDosStem, "EXE"});
  files.SetCurrentFromHost(fs::current_path(error));

  std::vector<std::string> arguments;
  for (const std::string& argument : setup.fileArguments) {
    const auto dosPath = files.DosPathOf(argument);
    // Each argument gives exactly one entry: its DOS path, or the typed text when it lies on no
    // drive.
    arguments.push_back(dosPath ? *dosPath : argument);
  }
  // The fixed name serves when the executable has no DOS path on the mapped drives.
  machine->dos().SetProgram(files.DosPathOf(executable).value_or("C:\\ONDASCOP.EXE"),
                            std::move(arguments));
  return machine;
}

std::optional<pc::Lpt1Attachment> ParseLpt1Attachment(std::string_view name) {
  if (name == "dac") return pc::Lpt1Attachment::kDac;
  if (name == "stereoinone") return pc::Lpt1Attachment::kStereoInOne;
  if (name == "auto") return pc::Lpt1Attachment::kAuto;
  return std::nullopt;
}

}  // namespace host
