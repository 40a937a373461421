#pragma once

// The modules named on the command line, the one load step every path goes through, and what
// is done with a module that loads with errors.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/short_string.h"

constexpr std::size_t kFileListCapacity = 500;
constexpr std::size_t kFileListNameLength = 12;

// A name as the list keeps it: a length byte and up to 12 characters (13 bytes).
struct FileListName {
  std::uint8_t length = 0;
  std::array<char, kFileListNameLength> text{};

  std::string_view View() const { return std::string_view(text.data(), length); }
};

struct FileList {
  std::array<FileListName, kFileListCapacity> names{};  // in the order DOS found them
  std::uint16_t count = 0;
  std::uint16_t current = 0;  // 1..count: the name stepped to last; 0 before the first step
  ShortString directory;      // of the first argument, up to its last backslash or colon
  // A host's shell hands over a pattern already expanded, as several arguments that may lie in
  // several directories: each name keeps the number of its own, 0 for `directory` and k for
  // otherDirectories[k - 1].
  std::array<std::uint16_t, kFileListCapacity> directoryOf{};
  std::vector<ShortString> otherDirectories;
};

extern FileList fileList;
// The module file selector's mask: the list's directory and "*.mod".
extern ShortString moduleMask;

// The list from the command line's file arguments, each a file or a pattern (".MOD" added when
// it has no extension), nothing loaded. A pattern that finds nothing is told to the host
// (`startRequest.searchFailed`) and, `withPanel`, in a message box. True when every argument
// found a file.
bool ListCommandLine(bool withPanel);
// The list made of these full paths (files dropped on the window together), nothing loaded.
void ListFiles(const std::vector<std::string>& paths);
// Directory and name of entry n (1..count).
std::string FileListPath(std::uint16_t n);

// Stops the song, frees the module and loads `path`. A module with errors is kept or dropped
// by `defectivePolicy`; a kept module starts from its beginning.
void LoadFile(std::string_view path);

// What a failed directory search says, by DOS error.
inline constexpr char kFileNotFoundText[] = " Error: File not found.";
inline constexpr char kPathNotFoundText[] = " Erorr: Path not found.";
inline constexpr char kLoadingErrorText[] = " Error loading file.";
