#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "pc/program_types.h"

#include "pc/board/memory.h"
#include "pc/dos/dos_environment.h"
#include "pc/dos/dos_exec.h"
#include "pc/dos/dos_memory.h"
#include "pc/dos/dos_platform.h"
#include "pc/dos/files/dos_file_system.h"

namespace pc {

// Thrown by the end-of-program service; the machine's runner catches it.
struct ProgramExit {
  int code = 0;
};

// The DOS services (interrupt 21h) the program uses, on the machine's BIOS and host files.
class Dos {
 public:
  Dos(DosPlatform& platform, std::size_t poolBytes);
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // The machine's own command interpreter, named by COMSPEC; it exists only for EXEC.
  static constexpr char kCommandInterpreterPath[] = "C:\\COMMAND.COM";
  // Where the environment block lies, below the program segment prefix.
  static constexpr std::uint16_t kEnvironmentSegment = 0x0700;
  static constexpr std::uint16_t kPspEnvironmentWord = 0x2C;

  DosFileSystem& files() { return files_; }
  DosMemory& memory() { return memory_; }
  DosExec& exec() { return exec_; }

  // The program's environment, also written to its block in memory on every change.
  const DosEnvironment& environment() const { return environment_; }
  bool SetEnvironmentVariable(std::string_view name, std::string_view value);
  void ReplaceEnvironment(const std::vector<std::string>& entries);

  // Console: functions 02h/09h/40h on standard output, 07h for keys (an extended key answers 0
  // first and its scan code at the next call).
  void WriteConsole(std::string_view text);
  std::uint8_t ReadCharacter();
  bool CharacterWaiting() const;

  FarPtr GetVector(std::uint8_t vector) const;
  void SetVector(std::uint8_t vector, FarPtr address);

  // The time of day lives in the BIOS tick count, as in DOS itself.
  DosTime GetTime();
  bool SetTime(const DosTime& time);
  DosDate GetDate();
  bool SetDate(const DosDate& date);

  void SetProgram(std::string path, std::vector<std::string> arguments);
  const std::string& ProgramPath() const { return programPath_; }
  const std::vector<std::string>& Arguments() const { return arguments_; }

  // Host files dropped on the window: kept as DOS paths (files outside every drive are left
  // out), one drop at a time, until the program takes them.
  void DropFiles(const std::vector<std::filesystem::path>& hostPaths);
  // A drop already in DOS paths.
  void DropDosPaths(std::vector<std::string> dosPaths);
  std::vector<std::string> TakeDroppedFiles();

  [[noreturn]] void Terminate(std::uint8_t code);

 private:
  void TakeMidnight();
  void WriteEnvironmentBlock();

  DosPlatform& platform_;
  DosFileSystem files_;
  DosMemory memory_;
  DosEnvironment environment_;
  DosExec exec_;
  std::optional<std::uint8_t> pendingScanCode_;
  DosDate date_;
  std::string programPath_;
  std::vector<std::string> arguments_;
  std::deque<std::vector<std::string>> drops_;
};

}  // namespace pc
