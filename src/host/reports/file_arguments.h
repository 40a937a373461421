#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The files a command line names, as every run takes them: each word a file or a DOS pattern
// that the program's file list expands (".MOD" added to a name without an extension), in the
// order given.

// The words as the user typed them, so that a report names a file as the user did (the machine
// holds them as DOS paths).
void RememberFileWords(std::vector<std::string> words);
// How a report names a file of the program's list (its DOS path): the word typed for it, or
// the host's path of a folder's, an archive's or a pattern's file.
std::string NameOfArgument(const std::string& dosPath);
// `startRequest.searchFailed`: the word that found no file, on the standard error.
void SaySearchFailed(std::size_t argument, std::uint16_t dosError);

struct ListedFiles {
  std::vector<std::string> dosPaths;  // what the program's file list holds, in its order
  // How a report names each: the word typed for it, or the host's path for a pattern's match.
  std::vector<std::string> names;
  bool allFound = true;  // every word found a file
};
// The program's file list made from the current machine's arguments, without the panel; a word
// that finds nothing is told through `startRequest.searchFailed`.
ListedFiles ListFileArguments();

}  // namespace host
