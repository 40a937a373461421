/*
 * Translates between the DOS paths the program works with and the words the user typed, so that
 * messages and lists show familiar names. The words must be remembered before a lookup can find
 * them; NameOfArgument then serves both the search error message and the file listing.
 */
#include "host/reports/file_arguments.h"

#include <filesystem>
#include <iostream>

#include "app/file_list.h"
#include "app/program.h"
#include "host/reports/module_notes.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace host {

namespace {

std::vector<std::string>& FileWords() {
  static std::vector<std::string> words;
  return words;
}

constexpr std::uint16_t kDosFileNotFound = 2;
constexpr std::uint16_t kDosPathNotFound = 3;

}  // namespace

void RememberFileWords(std::vector<std::string> words) {
  FileWords() = std::move(words);
}

std::string NameOfArgument(const std::string& dosPath) {
  if (!pc::HasCurrentMachine()) return dosPath;
  const pc::DosFileSystem& files = pc::CurrentMachine().dos().files();
  for (const std::string& word : FileWords()) {
    // The first matching word wins, so two words for the same DOS path both show as the earlier
    // one.
    if (word == dosPath || files.DosPathOf(word) == dosPath) return word;
  }
  // A folder's or an archive's module, or a pattern's match; a second copy's words came from
  // the DOS command line and are DOS names already.
  const auto hostPath = HostPathOf(dosPath);
  return hostPath ? hostPath->string() : dosPath;
}

void SaySearchFailed(std::size_t argument, std::uint16_t dosError) {
  std::string word;
  if (pc::HasCurrentMachine()) {
    const auto& dosWords = pc::CurrentMachine().dos().Arguments();
    // Arguments count from 1, so argument 1 is element 0; a number out of range leaves the name
    // empty in the message.
    if (argument >= 1 && argument <= dosWords.size()) word = NameOfArgument(dosWords[argument - 1]);
  }
  std::cerr << "ondascope: " << word << ": ";
  if (dosError == kDosFileNotFound) {
    std::cerr << (word.find_first_of("*?") == std::string::npos ? "no such file"
                                                                : "no file matches it");
    if (!std::filesystem::path(word).has_extension()) {
      std::cerr << " (a name without an extension is looked for with .MOD)";
    }
  } else if (dosError == kDosPathNotFound) {
    std::cerr << "no such folder";
  } else {
    std::cerr << "cannot be searched (DOS error " << dosError << ")";
  }
  std::cerr << '\n';
}

ListedFiles ListFileArguments() {
  ListedFiles listed;
  // This fills the global file list that the loop reads, so it has to come first.
  listed.allFound = ListCommandLine(false);
  for (std::uint16_t n = 1; n <= fileList.count; ++n) {
    std::string path = FileListPath(n);
    // The name is looked up before the path is moved away on the next line.
    listed.names.push_back(NameOfArgument(path));
    listed.dosPaths.push_back(std::move(path));
  }
  return listed;
}

}  // namespace host
