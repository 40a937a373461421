#pragma once

#include <optional>
#include <string>

#include "app/program.h"
#include "host/machine_setup.h"
#include "host/play_options.h"
#include "pc/board/virtual_time.h"

namespace host {

// What a command line asks for once it has been taken apart and checked: which kind of run,
// with what. Taking it runs nothing but the opening of a `--line-in` file.
struct Invocation {
  enum class Kind { kExit, kChild, kInfo, kRender, kScript, kWindow, kScreenshot };
  Kind kind = Kind::kExit;
  int exitCode = 0;  // kExit: help, version, or a command line that cannot be taken
  MachineSetup setup;
  SoundOptions sound;
  OptionRequest options;  // the Misc tab's, as given
  std::string script;
  std::string screenshot;
  std::string render;
  std::string video;
  std::optional<pc::TimeNs> duration;  // --seconds
  std::optional<pc::TimeNs> latency;   // --latency
};

// Takes the command line apart; help, the version and every complaint are written where a
// user sees them (standard output and error) before a kExit.
Invocation TakeCommandLine(int argc, const char* const* argv);

// Runs what the command line asked for; answers the exit code.
int RunInvocation(const Invocation& invocation);

}  // namespace host
