/*
 * Turns the settings of one run into a ready machine: options first, then costs and line input,
 * then drives and file names, and last the environment and the program. The drives are mapped
 * before any argument is translated, because DOS paths are looked up through them. A handoff is
 * laid over the defaults, and the NAME=VALUE entries go over both.
 */
#include "host/machine/machine_setup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "host/machine/child_process.h"
#include "host/machine/playable_paths.h"

namespace host {

namespace fs = std::filesystem;

std::optional<fs::path> ConfigurationElsewhere(const fs::path& programFolder) {
  // A folder that does not exist fails this test as well, so it too sends the configuration
  // elsewhere.
  if (::access(programFolder.c_str(), W_OK) == 0) return std::nullopt;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  // Only an absolute path counts; a relative or empty value falls through to HOME.
  if (config != nullptr && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    base = fs::path(home) / ".config";
  }
  return base / "ondascope" / "ondascope.cfg";
}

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
  // Without a Sound Blaster there is nothing to plug into, and the line input is silently ignored.
  if (setup.lineIn && machine->soundBlaster() != nullptr) {
    machine->soundBlaster()->PlugLineIn(setup.lineIn);
  }
  // Comes after the processor's costs so that this figure replaces theirs; given alone, it still
  // switches the cost model on.
  if (setup.mixFrameCost) {
    machine->SetCpuCostModel(true);
    machine->SetMixFrameCost(*setup.mixFrameCost);
  }

  pc::DosFileSystem& files = machine->dos().files();
  files.AddEmptyDrive(0);
  files.AddEmptyDrive(1);
  files.MapDrive(2, "/");
  const char* home = std::getenv("HOME");
  files.MapDrive(3, home != nullptr && *home != '\0' ? fs::path(home) : fs::path("/"));

  std::error_code error;
  // Symbolic links are resolved here, so the name binding and the configuration redirect attach to
  // the folder the program really lies in.
  const fs::path executable = fs::weakly_canonical(fs::absolute(setup.executable, error), error);
  files.AddNameBinding(executable.parent_path(),
                       pc::NameBinding{executable.stem().string(), kProgramDosStem, "EXE"});
  if (!setup.programFile.empty()) files.PresentFile(executable, setup.programFile);
  if (const auto elsewhere = ConfigurationElsewhere(executable.parent_path())) {
    files.AddFileRedirect(executable.parent_path(), std::string(kProgramDosStem) + ".CFG",
                          *elsewhere);
  }
  files.SetCurrentFromHost(fs::current_path(error));

  std::vector<std::string> arguments = ProgramArguments(files, setup.fileArguments);
  const std::string programPath = files.DosPathOf(executable).value_or("C:\\ONDASCOP.EXE");
  pc::Dos& dos = machine->dos();
  // Cuts at the last backslash: "C:\TOOLS\ONDASCOP.EXE" gives "C:\TOOLS", and the fallback name
  // gives "C:".
  dos.SetEnvironmentVariable("PATH", programPath.substr(0, programPath.rfind('\\')));
  dos.exec().SetLauncher(ProgramLauncher(executable));
  // Replaces the whole environment, PATH included, and the arguments worked out above, so it has
  // to follow both.
  if (setup.handoff) {
    ApplyHandoff(*machine, *setup.handoff);
    arguments = setup.handoff->arguments;
  }
  for (const std::string& entry : setup.environment) {
    const std::size_t equals = entry.find('=');
    // Entries without "=" or with nothing before it are skipped; "NAME=" passes on an empty value.
    if (equals != std::string::npos && equals != 0) {
      dos.SetEnvironmentVariable(entry.substr(0, equals), entry.substr(equals + 1));
    }
  }
  dos.SetProgram(programPath, std::move(arguments));
  return machine;
}

void ApplyHandoff(pc::Machine& machine, const pc::ChildHandoff& handoff) {
  for (const auto& [vector, value] : handoff.vectors) {
    machine.vectors().Set(vector, pc::FarPtr::FromRaw(value));
  }
  pc::Dos& dos = machine.dos();
  dos.ReplaceEnvironment(handoff.environment);
  pc::DosFileSystem& files = dos.files();
  // Bounded by both counts, since the handoff may list more drives than this machine has, or
  // fewer.
  for (std::size_t drive = 0; drive < handoff.directories.size() && drive < files.DriveCount();
       ++drive) {
    // An empty entry leaves the drive's directory as MakeMachine set it.
    if (handoff.directories[drive].empty()) continue;
    const std::string letter(1, static_cast<char>('A' + drive));
    files.ChangeDirectory(letter + ":\\" + handoff.directories[drive]);
  }
  files.SelectDrive(handoff.currentDrive);
}

std::optional<pc::Lpt1Attachment> ParseLpt1Attachment(std::string_view name) {
  if (name == "dac") return pc::Lpt1Attachment::kDac;
  if (name == "stereoinone") return pc::Lpt1Attachment::kStereoInOne;
  if (name == "auto") return pc::Lpt1Attachment::kAuto;
  return std::nullopt;
}

}  // namespace host
