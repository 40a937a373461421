/*
 * Keeps the exit codes and their meanings in one table, from which both the list and the help text
 * are made, and picks the code to report when two outcomes meet.
 */
#include "host/reports/exit_codes.h"

namespace host {

namespace {

constexpr ExitCodeMeaning kMeanings[] = {
    {kExitOk, "the program ended normally"},
    {kExitFailed,
     "a file could not be found, read or written, the program's built-in data is missing, "
     "there is no display for the window, or the run failed"},
    {kUsageExitCode, "the command line could not be taken (a line on the standard error says why)"},
    {kExitNoModule,
     "a file holds no module: the loader could not read its header and patterns (an empty or a "
     "text file, a module cut off before its samples); it was not played, and a render that "
     "finds no module at all writes no WAV"},
    {kExitDefectiveModule,
     "a module loaded with an error (a sample cut short, say) and was played as far as it "
     "loaded (not at all with --defective skip); the error is on the standard error"},
};

}  // namespace

std::span<const ExitCodeMeaning> ExitCodeMeanings() {
  // The span views a static table, so it stays valid for the whole run.
  return kMeanings;
}

std::string ExitCodesText() {
  std::string text = "Exit codes (with several files, the lowest that applies other than 0):\n";
  for (const ExitCodeMeaning& meaning : kMeanings) {
    text += "  " + std::to_string(meaning.code) + "  " + meaning.meaning + "\n";
  }
  return text;
}

// Zero is handled first because it would otherwise win as the lowest: 0 and 4 give 4, while 4 and
// 1 give 1.
int WorseExitCode(int a, int b) {
  if (a == kExitOk) return b;
  if (b == kExitOk) return a;
  return a < b ? a : b;
}

}  // namespace host
