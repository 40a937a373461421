/*
 * Sorts the loader's global `loadError` into four outcomes, and turns an outcome into an exit
 * code, a yes or no on playing, and a message. The message reads `loadError` again for its number
 * and text, so it has to be written before another load replaces that value.
 */
#include "host/reports/load_outcome.h"

#include <string>

#include "engine/module.h"
#include "host/reports/exit_codes.h"
#include "host/reports/module_notes.h"

namespace host {

LoadOutcome LastLoadOutcome() {
  switch (loadError) {
    case load_error::kOk:
      return LoadOutcome::kModule;
    case load_error::kFileNotFound:
      return LoadOutcome::kNotOpened;
    // The samples come after the patterns: a load that stopped there has no sound at all.
    case load_error::kNoModFile:
    case load_error::kDataRead:
      return LoadOutcome::kNoModule;
    // Every other error code counts as a module that loaded in part and can still play.
    default:
      return LoadOutcome::kDefective;
  }
}

int ExitCodeOf(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::kModule:
      return kExitOk;
    case LoadOutcome::kDefective:
      return kExitDefectiveModule;
    case LoadOutcome::kNoModule:
      return kExitNoModule;
    default:
      return kExitFailed;
  }
}

bool Playable(LoadOutcome outcome) {
  return outcome == LoadOutcome::kModule || outcome == LoadOutcome::kDefective;
}

void SayLoadOutcome(std::string_view file, std::string_view dosPath, LoadOutcome outcome,
                    std::string_view then, std::ostream& out) {
  // What the machine's DOS met opening it: a damaged archive, a damaged crunched file.
  const std::string problem = DosProblemWith(dosPath);
  // The reason is the DOS's own finding if there is one, else what the host says of the mapped
  // path, else of `file` taken as a host path.
  if (outcome == LoadOutcome::kNotOpened) {
    const auto hostPath = HostPathOf(dosPath);
    out << "ondascope: " << file << ": cannot be opened ("
        << (!problem.empty() ? problem
            : hostPath       ? WhyNotOpened(*hostPath)
                             : WhyNotOpened(std::filesystem::path(file)))
        << ")";
  } else {
    // A finding of the DOS gets its own line even when the module loaded whole, so it comes before
    // the return, which also drops `then`.
    if (!problem.empty()) out << "ondascope: " << file << ": " << problem << '\n';
    if (outcome == LoadOutcome::kModule) return;
    out << "ondascope: " << file << ": ";
    if (outcome == LoadOutcome::kNoModule) {
      out << "not a module (load error " << int{loadError} << ", " << LoadErrorText(loadError)
          << ": its header and patterns could not be read)";
    } else {
      out << "load error " << int{loadError} << " (" << LoadErrorText(loadError) << ")";
    }
  }
  if (!then.empty()) out << "; " << then;
  out << '\n';
}

}  // namespace host
