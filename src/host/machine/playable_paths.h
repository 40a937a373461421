#pragma once

// What the files a user names become for the program, as a shell expands a pattern before the
// program sees it: a folder gives the modules in it, an archive the modules it holds, any other
// path its own DOS path.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/files/dos_file_system.h"

namespace host {

// A module by its name, as trackers and players of both worlds named them: "song.mod" or, with
// the Amiga's prefix, "mod.song".
bool IsModuleName(std::string_view name);

// The DOS paths that `hostPath` stands for, in name order:
// - a folder: its modules and the modules of the archives in it (not of its folders), or the
//   folder itself when it holds none, as before folders were looked into;
// - an archive: its modules, or every file it holds when none is named as one, or the archive
//   itself when it holds nothing (its load fails and says why);
// - anything else: its DOS path.
// Empty when the path lies on no drive of the machine.
std::vector<std::string> PlayableDosPaths(const pc::DosFileSystem& files,
                                          const std::filesystem::path& hostPath);

// The file arguments of a command line, each as above; one on no drive is kept as typed, for
// the program to say it found nothing there.
std::vector<std::string> ProgramArguments(const pc::DosFileSystem& files,
                                          const std::vector<std::string>& typed);

// Files dropped on the window together, each as above; those on no drive are left out.
std::vector<std::string> DroppedDosPaths(const pc::DosFileSystem& files,
                                         const std::vector<std::filesystem::path>& hostPaths);

}  // namespace host
