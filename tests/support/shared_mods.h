#pragma once

// The collection of real modules some tests play. It lies beside the clone (../shared/mods) or
// wherever ONDASCOPE_MODS points; a clone without it skips those tests with a note.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

inline std::filesystem::path SharedModsFolder() {
  if (const char* chosen = std::getenv("ONDASCOPE_MODS"); chosen != nullptr && *chosen != 0) {
    return chosen;
  }
  return ONDASCOPE_MODS_DIR;
}

inline bool HaveSharedMods() {
  std::error_code error;
  return std::filesystem::is_directory(SharedModsFolder(), error);
}

// One module of the collection; nothing when it is not there.
inline std::optional<std::filesystem::path> SharedMod(std::string_view name) {
  const std::filesystem::path path = SharedModsFolder() / name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

inline std::string NoSharedModsNote(std::string_view name = {}) {
  std::string note = "skipped: the shared module collection";
  if (!name.empty()) note += " (" + std::string(name) + ")";
  return note + " is not at " + SharedModsFolder().string() +
         "; set ONDASCOPE_MODS to a folder that has it";
}

}  // namespace testing_support
