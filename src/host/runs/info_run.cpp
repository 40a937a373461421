#include "host/runs/info_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "engine/module.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "host/reports/exit_codes.h"
#include "host/reports/file_arguments.h"
#include "host/reports/json_writer.h"
#include "host/reports/load_outcome.h"
#include "host/reports/module_notes.h"

namespace host {

namespace {

template <std::size_t N>
std::string_view UpToZero(const std::array<char, N>& bytes) {
  const void* zero = std::memchr(bytes.data(), 0, N);
  const std::size_t length = zero == nullptr ? N : static_cast<const char*>(zero) - bytes.data();
  return std::string_view(bytes.data(), length);
}

// Song time as seconds with three decimals; a looping song's negative total counts its length.
std::string Seconds(std::int64_t ns) {
  const std::int64_t ms = (std::llabs(ns) + 500'000) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text;
}

// Whether the song, as the options make it play, goes round for ever: "Loop MoD" on, or
// backward jumps allowed in a song that ends by jumping back.
bool Endless() {
  if (settings.loopSong != 0 && module.songLength > 0) return true;
  return settings.backwardJumps != 0 && orderStartTicks[module.songLength] < 0;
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
  const std::int64_t totalNs = orderStartNs[module.songLength];
  out << "],\"totalTicks\":" << orderStartTicks[module.songLength]
      << ",\"seconds\":" << Seconds(totalNs) << ",\"endless\":" << (Endless() ? "true" : "false")
      << ",\"samples\":[";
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

int RunInfo(const MachineSetup& setup, const OptionRequest& options, std::ostream& out,
            std::ostream& errors) {
  MachineSetup quiet = setup;
  quiet.quiet = true;
  auto machine = MakeMachine(quiet);
  pc::MachineBinding binding(*machine);
  settings = Settings{};
  ApplyOptionRequest(options);
  const auto arguments = machine->dos().Arguments();
  int exitCode = kExitOk;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    exitCode =
        WorseExitCode(exitCode, PrintInfo(arguments[i], NameOfArgument(arguments[i]), out, errors));
  }
  return exitCode;
}

}  // namespace host
