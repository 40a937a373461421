#pragma once

#include <optional>
#include <string>

#include "app/program.h"
#include "host/command_line/play_options.h"
#include "host/machine/machine_setup.h"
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

}  // namespace host
