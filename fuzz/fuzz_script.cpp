// Parses arbitrary text as a script of a headless run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/offline/script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<host::ScriptCommand> commands;
  std::string error;
  host::ParseScript(text, commands, error);
  return 0;
}
