#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "pc/board/virtual_time.h"
#include "pc/dos/child_handoff.h"

namespace pc {

// A program the machine's DOS started as a host process of its own; the host provides it.
class HostProgram {
 public:
  virtual ~HostProgram() = default;
  // Waits up to `hostNs` of host time for output or the end, appending what the program wrote
  // to `output`. False once it has ended and all its output was read.
  virtual bool Wait(TimeNs hostNs, std::string& output) = 0;
  virtual std::uint8_t ExitCode() const = 0;
};

// Starts a host file as a program of the machine; null when it is no program the host can run
// for the machine.
using HostProgramLauncher = std::function<std::unique_ptr<HostProgram>(
    const std::filesystem::path& hostFile, const ChildHandoff& handoff)>;

}  // namespace pc
