/*
 * Loads one module through the program's own loader on a fresh, quiet machine, scans the song and
 * writes what was found as JSON. The loader and the scan leave their results in shared variables
 * that the printing then reads, so the order is load, scan, print, free. Load problems are named
 * on the error stream and do not stop the JSON.
 */
#include "host/info_command.h"

#include <cstring>
#include <string>

#include "app/startup.h"
#include "engine/module.h"
#include "engine/song_scan.h"
#include "host/json_writer.h"
#include "host/module_notes.h"

namespace host {

namespace {

// A text that fills all N bytes has no terminator, and the length is then N. The view points into
// the array, so it is good only while that array lives.
template <std::size_t N>
std::string_view UpToZero(const std::array<char, N>& bytes) {
  const void* zero = std::memchr(bytes.data(), 0, N);
  const std::size_t length = zero == nullptr ? N : static_cast<const char*>(zero) - bytes.data();
  return std::string_view(bytes.data(), length);
}

}  // namespace

int RunInfo(const MachineSetup& setup, std::ostream& out, std::ostream& errors) {
  MachineSetup quiet = setup;
  quiet.quiet = true;
  auto machine = MakeMachine(quiet);
  // Declared after the machine, so it is destroyed before the machine it refers to.
  pc::MachineBinding binding(*machine);
  ResetProgramRecords();
  const auto arguments = machine->dos().Arguments();
  const std::string dosPath = arguments.empty() ? std::string() : arguments.front();
  LoadModule(dosPath);
  // The JSON says so too, but a person reads the standard error.
  const std::string file =
      setup.fileArguments.empty() ? std::string() : setup.fileArguments.front();
  if (loadError == load_error::kFileNotFound) {
    errors << "ondascope: --info: cannot open " << file << WhyInBrackets(dosPath) << '\n';
  } else if (const std::string problem = DosProblemWith(dosPath); !problem.empty()) {
    errors << "ondascope: --info: " << file << ": " << problem << '\n';
  }
  SayWhatTheSignatureMeant(file, errors);
  // What the load command does with a kept module; the scan is safe on a damaged one too.
  ScanSong();

  out << "{\"loadError\":" << int{loadError} << ",\"sampleCount\":" << int{module.sampleCount}
      << ",\"title\":" << JsonString(UpToZero(module.title))
      << ",\"songLength\":" << int{module.songLength}
      << ",\"patternCount\":" << int{module.patternCount} << ",\"orderStartTicks\":[";
  // One entry more than the song length: with songLength 2 entries 0, 1 and 2 are printed, and the
  // last is printed again as the total.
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
  return 0;
}

}  // namespace host
