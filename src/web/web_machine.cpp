/*
 * Builds the machine that the program runs in: console output, drives, program file, arguments and
 * environment. The folder is created and mapped before the rest, because the arguments and the
 * program's own path are then worked out through that file system.
 */
#include "web/web_machine.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/built_in_program_file.h"
#include "host/machine/playable_paths.h"

namespace web {

std::unique_ptr<pc::Machine> MakeWebMachine(const std::vector<std::string>& fileArguments) {
  namespace fs = std::filesystem;
  pc::MachineOptions options;
  options.consoleLine = [](std::string_view line) { std::cout << line << '\n' << std::flush; };
  options.report = [](std::string_view text) { std::cerr << text << '\n'; };
  auto machine = std::make_unique<pc::Machine>(options);

  pc::DosFileSystem& files = machine->dos().files();
  files.AddEmptyDrive(0);
  files.AddEmptyDrive(1);
  const fs::path folder = kDosFolder;
  std::error_code error;
  fs::create_directories(folder, error);
  files.MapDrive(2, folder);
  // The program file is shown in place of a file that must be there, as the executable is.
  const fs::path program = folder / "ondascope";
  // Append mode creates the file if it is missing and leaves the bytes of an existing one alone.
  std::ofstream(program, std::ios::app).close();
  files.AddNameBinding(folder, pc::NameBinding{"ondascope", "ONDASCOP", "EXE"});
  files.PresentFile(program, host::BuiltInProgramFile());
  files.SetCurrentFromHost(folder);

  std::vector<std::string> arguments = host::ProgramArguments(files, fileArguments);
  // DosPathOf can return nothing; the fallback is the name bound above, on drive C:.
  const std::string programPath = files.DosPathOf(program).value_or("C:\\ONDASCOP.EXE");
  pc::Dos& dos = machine->dos();
  dos.SetEnvironmentVariable("PATH", "C:\\");
  dos.SetProgram(programPath, std::move(arguments));
  return machine;
}

}  // namespace web
