/*
 * Links the file words as the user typed them to the DOS names the machine works with, so that
 * messages and listings show the user's own spelling. RememberFileWords stores the words, and
 * SaySearchFailed and ListFileArguments look them up by position, which relies on the machine's
 * DOS arguments standing in the same order.
 */
#include "host/file_arguments.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/file_list.h"
#include "app/program.h"
#include "host/module_notes.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace host {

namespace {

// One list for the whole process, created at first use and empty until words are remembered.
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

void SaySearchFailed(std::size_t argument, std::uint16_t dosError) {
  std::string word;
  // Arguments count from 1. A number outside both lists leaves the word empty, and the message is
  // still written.
  if (argument >= 1 && argument <= FileWords().size()) {
    word = FileWords()[argument - 1];
  } else if (pc::HasCurrentMachine()) {
    // A second copy's words came from the DOS command line: they are DOS names already.
    const auto& dosWords = pc::CurrentMachine().dos().Arguments();
    if (argument >= 1 && argument <= dosWords.size()) word = dosWords[argument - 1];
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
  listed.allFound = ListCommandLine(false);
  const std::vector<std::string>& dosWords = pc::CurrentMachine().dos().Arguments();
  // The file list counts from 1 as well, up to and including count.
  for (std::uint16_t n = 1; n <= fileList.count; ++n) {
    std::string path = FileListPath(n);
    const auto word = std::find(dosWords.begin(), dosWords.end(), path);
    const auto index = static_cast<std::size_t>(word - dosWords.begin());
    // A path equal to a DOS argument gets the word typed at that position. Other paths, such as
    // those a pattern matched, fall back to their host path, or to the DOS path when there is
    // none.
    if (word != dosWords.end() && index < FileWords().size()) {
      listed.names.push_back(FileWords()[index]);
    } else {
      const auto hostPath = HostPathOf(path);
      listed.names.push_back(hostPath ? hostPath->string() : path);
    }
    // Moved last, because the lookups above still read it.
    listed.dosPaths.push_back(std::move(path));
  }
  return listed;
}

}  // namespace host
