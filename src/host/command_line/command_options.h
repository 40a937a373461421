#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "host/command_line/invocation.h"

namespace host {

// Every option's words as the parser leaves them, before any is checked against another. A new
// option is a field here, a line in DeclareOptions and its use in ApplyOptions.
struct OptionWords {
  std::vector<std::string> files;
  std::vector<std::string> info;  // --info FILE, then any FILE after it
  std::string screenshot;
  std::string script;
  bool noMouse = false;
  std::string card = "sb16";
  std::string render;
  std::string device;
  long rate = -1;
  std::string video;
  double seconds = -1;
  std::vector<std::string> taps;  // pairs: DEV OUT.wav
  std::string lineIn = "none";
  long cpuCost = -1;
  std::string cpu;
  long latencyMs = -1;
  std::vector<std::string> dosEnvironment;
  std::string dosChild;
  // The Misc tab's switches: -1 not given (the saved setting stands), 0 off, 1 on.
  int tempo = -1;
  int loop = -1;
  int backwardJumps = -1;
  int stereoMixing = -1;
  std::string defective;
};

// The one place where the options are declared: names, help texts, the checks of single words.
void DeclareOptions(CLI::App& app, OptionWords& words);

// The one place where they are applied: the checks between options, then the invocation they
// ask for. False after one line on `errors` when the command line cannot be taken.
bool ApplyOptions(const OptionWords& words, const std::filesystem::path& executable,
                  Invocation& taken, std::ostream& errors);

}  // namespace host
