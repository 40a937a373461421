/*
 * Sorts the loader's error code into four outcomes, from which the exit code, the choice to play
 * and the message follow. LastLoadOutcome and SayLoadOutcome both read the shared loadError, so an
 * outcome has to be taken and reported before another file is loaded.
 */
#include "host/load_outcome.h"

#include <string>

#include "engine/module.h"
#include "host/exit_codes.h"
#include "host/module_notes.h"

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
    // An error code not listed above counts as defective, which Playable still accepts.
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
    // This is where kNotOpened ends up.
    default:
      return kExitFailed;
  }
}

bool Playable(LoadOutcome outcome) {
  return outcome == LoadOutcome::kModule || outcome == LoadOutcome::kDefective;
}

void SayLoadOutcome(std::string_view file, LoadOutcome outcome, std::string_view then,
                    std::ostream& out) {
  if (outcome == LoadOutcome::kModule) return;
  out << "ondascope: " << file << ": ";
  switch (outcome) {
    case LoadOutcome::kNotOpened:
      out << "cannot be opened (" << WhyNotOpened(std::filesystem::path(file)) << ")";
      break;
    case LoadOutcome::kNoModule:
      out << "not a module (load error " << int{loadError} << ", " << LoadErrorText(loadError)
          << ": its header and patterns could not be read)";
      break;
    default:
      out << "load error " << int{loadError} << " (" << LoadErrorText(loadError) << ")";
      break;
  }
  // A then of "skipped" ends the line with "; skipped", and an empty one adds nothing.
  if (!then.empty()) out << "; " << then;
  out << '\n';
}

}  // namespace host
