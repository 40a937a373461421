// Takes arbitrary words as the program's command line (one word per NUL-separated part of the
// input) and checks them as a run would, without running anything: taking the command line
// only reads (a --line-in file, a --video folder's state).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"ondascope"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  host::TakeCommandLine(static_cast<int>(words.size()), argv.data());
  return 0;
}
