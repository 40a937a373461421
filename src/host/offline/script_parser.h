#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/bios_keys.h"
#include "pc/board/virtual_time.h"

namespace host {

// One line of a script: `TIME COMMAND ARGS`, TIME in seconds of machine time.
struct ScriptCommand {
  enum class Kind {
    kKey,
    kType,
    kMove,
    kPress,
    kRelease,
    kClick,
    kShot,
    kVirtualShot,
    kQuit,
    kDrop
  };
  pc::TimeNs time = 0;
  Kind kind = Kind::kQuit;
  int line = 0;
  BiosKey key;                // kKey
  std::vector<BiosKey> keys;  // kType: one key a character
  int x = 0;                  // kMove, kClick: driver coordinates
  int y = 0;
  std::filesystem::path file;  // kShot, kVirtualShot
  // kDrop: host files dropped on the window together (drop lines of the same time are merged).
  std::vector<std::filesystem::path> files;
};

// Parses a whole script; on the first malformed line returns false with `error` naming it
// ("line 3: ..."). Lines starting with `#` and blank lines are skipped.
bool ParseScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error);

// "1.5" → 1.5 s in nanoseconds, exactly: digits with at most nine decimals.
bool ParseSeconds(std::string_view text, pc::TimeNs& time);

}  // namespace host
