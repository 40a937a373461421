#pragma once

#include <ostream>
#include <string_view>

namespace host {

// What the last load made of a file, for the runs that have no one to ask whether a damaged
// module should play (--render, --info): the program's own loader decides, by `loadError`.
enum class LoadOutcome {
  kModule,     // loaded whole
  kDefective,  // loaded with an error (a sample cut short, no memory): plays as far as it loaded
  kNoModule,   // the header and patterns could not be read: nothing of it can sound
  kNotOpened,  // the file could not be opened
};
LoadOutcome LastLoadOutcome();
int ExitCodeOf(LoadOutcome outcome);
bool Playable(LoadOutcome outcome);

// What the last load of `file` (its DOS path `dosPath`) met, on `out`: what the machine's DOS
// found against it, and one line for a file that was not a whole module (nothing for one that
// was), then what the run does with it (`then`, left out when empty).
void SayLoadOutcome(std::string_view file, std::string_view dosPath, LoadOutcome outcome,
                    std::string_view then, std::ostream& out);

}  // namespace host
