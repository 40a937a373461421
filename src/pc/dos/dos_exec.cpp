/*
 * Runs a child program for a parent that waits. Run turns the path into its full form, checks that
 * there is memory above the parent's block, then either calls a built-in program directly or has
 * the launcher start a host process. HandoffFor gathers the machine state such a process is given,
 * and WaitFor keeps the machine running and prints the process's output until it ends. The return
 * code changes only when a program has run; an error leaves the former one.
 */
#include "pc/dos/dos_exec.h"

#include <algorithm>
#include <chrono>

#include "pc/dos/files/dos_names.h"

namespace pc {

namespace {

// The text a host program wrote, as a DOS program would have written it: line ends as CR LF.
std::string DosLineEnds(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

void DosExec::AddBuiltIn(std::string dosPath, NativeProgram program) {
  // Run and Exists look programs up by what FullPath yields, so the path must come in that same
  // full form; only its case is adjusted here.
  builtIns_[ToUpperAscii(dosPath)] = std::move(program);
}

bool DosExec::Exists(std::string_view path) const {
  std::string full;
  if (!files_.FullPath(path, full).ok()) return false;
  if (builtIns_.count(full) != 0) return true;
  std::filesystem::path host;
  std::error_code error;
  return files_.HostPathOf(full, host).ok() && std::filesystem::is_regular_file(host, error);
}

DosResult DosExec::Run(std::string_view path, std::string_view commandTail,
                       const DosEnvironment& environment) {
  std::string full;
  // Path errors are returned before the memory check, so a missing program is reported as missing
  // even when memory is short too.
  if (const DosResult parsed = files_.FullPath(path, full); !parsed.ok()) return parsed;
  const auto builtIn = builtIns_.find(full);
  std::filesystem::path host;
  if (builtIn == builtIns_.end()) {
    if (const DosResult found = files_.HostPathOf(full, host); !found.ok()) return found;
    std::error_code error;
    if (std::filesystem::is_directory(host, error))
      return DosResult::Fail(dos_error::kAccessDenied);
  }
  if (memory_.FreeAboveProgramBlock() < kChildMinimumBytes) {
    return DosResult::Fail(dos_error::kInsufficientMemory);
  }
  if (builtIn != builtIns_.end()) {
    // The context holds its own copy of the environment, so what the program sets there does not
    // reach the parent.
    ExecContext context{full, std::string(commandTail), environment, 0};
    // The program may run EXEC itself: the entry stays where it is while it runs.
    returnCode_ = builtIn->second(context);
    memory_.KeepAbove(context.keepResidentBytes);
    return DosResult::Ok();
  }
  std::unique_ptr<HostProgram> program;
  // With no launcher set, program stays null and the run ends in the invalid format error below.
  if (launcher_) program = launcher_(host, HandoffFor(commandTail, environment));
  if (!program) return DosResult::Fail(dos_error::kInvalidFormat);
  returnCode_ = WaitFor(*program);
  return DosResult::Ok();
}

ChildHandoff DosExec::HandoffFor(std::string_view commandTail,
                                 const DosEnvironment& environment) const {
  ChildHandoff handoff;
  VectorTable& vectors = platform_.vectors();
  // Vectors pointing at code mean nothing in another process; a mark does.
  for (int v = 0; v < 256; ++v) {
    const FarPtr value = vectors.Get(static_cast<std::uint8_t>(v));
    if (vectors.CodeAt(value) == nullptr) {
      handoff.vectors.emplace_back(static_cast<std::uint8_t>(v), value.Raw());
    }
  }
  handoff.environment = environment.Entries();
  handoff.currentDrive = files_.CurrentDrive();
  for (std::uint8_t drive = 0; drive < files_.DriveCount(); ++drive) {
    std::string directory;
    // The loop counts drives from 0 and this call from 1. One string is added per drive, so a
    // directory's index is its drive's number.
    files_.CurrentDirectory(static_cast<std::uint8_t>(drive + 1), directory);
    handoff.directories.push_back(directory);
  }
  handoff.arguments = Words(commandTail);
  return handoff;
}

std::uint8_t DosExec::WaitFor(HostProgram& program) {
  using HostClock = std::chrono::steady_clock;
  const HostClock::time_point hostStart = HostClock::now();
  const TimeNs machineStart = platform_.clock().Now();
  std::string output;
  for (;;) {
    const TimeNs hostElapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(HostClock::now() - hostStart).count();
    // How far the machine's clock has run ahead of the host's since the start. If the machine has
    // moved 55 ms and the host 40, Wait is given 15 ms; a machine that lags gives a negative
    // number, which becomes 0.
    const TimeNs ahead = platform_.clock().Now() - machineStart - hostElapsed;
    const bool running = program.Wait(std::max<TimeNs>(ahead, 0), output);
    // Printed before the test for the end, so that the text of the last wait still reaches the
    // screen.
    if (!output.empty()) {
      platform_.WriteText(DosLineEnds(output));
      output.clear();
    }
    if (!running) return program.ExitCode();
    platform_.Halt();
  }
}

}  // namespace pc
