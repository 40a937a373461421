#include "host/info_command.h"

#include <cstring>
#include <string>

#include "app/startup.h"
#include "engine/module.h"
#include "engine/song_scan.h"
#include "host/exit_codes.h"
#include "host/file_arguments.h"
#include "host/json_writer.h"
#include "host/load_outcome.h"
#include "host/module_notes.h"

namespace host {

namespace {

template <std::size_t N>
std::string_view UpToZero(const std::array<char, N>& bytes) {
  const void* zero = std::memchr(bytes.data(), 0, N);
  const std::size_t length = zero == nullptr ? N : static_cast<const char*>(zero) - bytes.data();
  return std::string_view(bytes.data(), length);
}

// One file through the loader and the pre-scan, printed as one JSON object on its own line;
// answers the file's exit code.
int PrintInfo(const std::string& dosPath, const std::string& file, std::ostream& out,
              std::ostream& errors) {
  ResetProgramRecords();
  LoadModule(dosPath);
  const LoadOutcome outcome = LastLoadOutcome();
  // The JSON says so too, but a person reads the standard error.
  SayLoadOutcome(file, dosPath, outcome, "", errors);
  SayWhatTheSignatureMeant(file, errors);
  // What the load command does with a kept module; the scan is safe on a damaged one too.
  ScanSong();

  out << "{\"loadError\":" << int{loadError} << ",\"sampleCount\":" << int{module.sampleCount}
      << ",\"title\":" << JsonString(UpToZero(module.title))
      << ",\"songLength\":" << int{module.songLength}
      << ",\"patternCount\":" << int{module.patternCount} << ",\"orderStartTicks\":[";
  for (int i = 0; i <= module.songLength; ++i) out << (i == 0 ? "" : ",") << orderStartTicks[i];
  out << "],\"totalTicks\":" << orderStartTicks[module.songLength] << ",\"samples\":[";
  for (int i = 0; i < module.sampleCount; ++i) {
    const SampleHeader& sample = module.samples[i];
    out << (i == 0 ? "" : ",") << "{\"name\":" << JsonString(UpToZero(sample.name))
        << ",\"length\":" << sample.length << ",\"volume\":" << int{sample.volume}
        << ",\"finetune\":" << int{sample.finetune} << ",\"loopStart\":" << sample.loopStart
        << ",\"loopEnd\":" << sample.loopEnd << "}";
  }
  out << "]}\n";
  FreeModule();
  return ExitCodeOf(outcome);
}

}  // namespace

int RunInfo(const MachineSetup& setup, std::ostream& out, std::ostream& errors) {
  MachineSetup quiet = setup;
  quiet.quiet = true;
  auto machine = MakeMachine(quiet);
  pc::MachineBinding binding(*machine);
  const auto arguments = machine->dos().Arguments();
  int exitCode = kExitOk;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    exitCode =
        WorseExitCode(exitCode, PrintInfo(arguments[i], NameOfArgument(arguments[i]), out, errors));
  }
  return exitCode;
}

}  // namespace host
