#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pc/dos/child_handoff.h"
#include "pc/dos/dos_environment.h"
#include "pc/dos/dos_memory.h"
#include "pc/dos/dos_platform.h"
#include "pc/dos/files/dos_file_system.h"
#include "pc/dos/host_program.h"
#include "pc/program_types.h"

namespace pc {

// What a program started by EXEC gets: its path, its command tail, its own copy of the
// environment; and what it leaves: memory it keeps resident (function 31h).
struct ExecContext {
  std::string dosPath;
  std::string commandTail;
  DosEnvironment environment;
  std::size_t keepResidentBytes = 0;
};
// A program of the machine itself (its command interpreter): native code run by EXEC.
using NativeProgram = std::function<std::uint8_t(ExecContext& context)>;

// DOS function 4Bh (load and execute) and 4Dh (the child's return code). The parent waits in
// Halt() while its child runs, so the interrupts it left installed (its music) go on.
class DosExec {
 public:
  // A child needs room above its parent's block; the parent must shrink first (4Ah).
  static constexpr std::size_t kChildMinimumBytes = 16 * 1024;

  DosExec(DosPlatform& platform, DosFileSystem& files, DosMemory& memory)
      : platform_(platform), files_(files), memory_(memory) {}

  void AddBuiltIn(std::string dosPath, NativeProgram program);
  void SetLauncher(HostProgramLauncher launcher) { launcher_ = std::move(launcher); }

  // Runs the program at `path` with the environment given and waits for its end. Errors: 2 or 3
  // not found, 5 a directory, 8 too little memory above the caller's block, 11 no program the
  // machine can run.
  DosResult Run(std::string_view path, std::string_view commandTail,
                const DosEnvironment& environment);
  // A file EXEC would try to run: a built-in program or a host file.
  bool Exists(std::string_view path) const;
  std::uint8_t ReturnCode() const { return returnCode_; }

 private:
  ChildHandoff HandoffFor(std::string_view commandTail, const DosEnvironment& environment) const;
  // Shows the host program's output on the text screen until it ends, with the machine paced to
  // the host's clock meanwhile, so that its time moves as the child's does.
  std::uint8_t WaitFor(HostProgram& program);

  DosPlatform& platform_;
  DosFileSystem& files_;
  DosMemory& memory_;
  std::map<std::string, NativeProgram> builtIns_;
  HostProgramLauncher launcher_;
  std::uint8_t returnCode_ = 0;
};

}  // namespace pc
