#pragma once

#include <span>
#include <string>

namespace host {

// What the process's exit code says. A batch user tells a render that played from one that
// found nothing to play; --help, the manual page and the README list the same meanings.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kUsageExitCode = 2;
inline constexpr int kExitNoModule = 3;
inline constexpr int kExitDefectiveModule = 4;

struct ExitCodeMeaning {
  int code;
  const char* meaning;
};
std::span<const ExitCodeMeaning> ExitCodeMeanings();
// The meanings as --help shows them, a line each.
std::string ExitCodesText();

// Of two outcomes of one run, the one to report: the lowest code that is not 0 (a failure
// outweighs a file that held no module, which outweighs a module played with an error).
int WorseExitCode(int a, int b);

}  // namespace host
