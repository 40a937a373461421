/*
 * Builds the list of module names that files are stepped through by, and performs the load of a
 * single module. ListCommandLine and ListFiles each empty the shared fileList and refill it; an
 * entry is a short name plus a directory number, which FileListPath joins back into a path.
 * LoadFile takes a path, listed or not, and works in a fixed order: stop, free, load, apply the
 * policy for defective modules, then scan and start.
 */
#include "app/file_list.h"

#include "app/line_in_command.h"
#include "app/program.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "screens/main_panel.h"
#include "screens/message_boxes.h"
#include "visuals/status_fields.h"
#include "widgets/buttons.h"

FileList fileList;
ShortString moduleMask;

namespace {

// All six DOS attribute bits, so hidden, system and directory entries match as well as plain
// files.
constexpr std::uint8_t kEveryEntry = 0x3F;
constexpr std::uint16_t kDosFileNotFound = 2;
constexpr std::uint16_t kDosPathNotFound = 3;

// Where a path's last component starts: after its last backslash or colon.
std::size_t NameStart(std::string_view path) {
  // For "C:\MODS\A.MOD" the last separator is at 7, so the name starts at 8; a bare "A.MOD" gives
  // 0.
  const std::size_t separator = path.find_last_of("\\:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

const char* SearchErrorText(std::uint16_t error) {
  if (error == kDosFileNotFound) return kFileNotFoundText;
  if (error == kDosPathNotFound) return kPathNotFoundText;
  return kLoadingErrorText;
}

// The directory number for names found under `directory`: the list's own, or the last one
// added when the arguments stay in it, or a new one.
std::uint16_t DirectoryNumber(std::string_view directory) {
  if (fileList.directory == directory) return 0;
  auto& others = fileList.otherDirectories;
  // Only the last added directory is compared, so one that comes back later is added again: with
  // the list's own A, names from B, B, C, B get 1, 1, 2, 3. Each number still leads to the right
  // directory.
  if (others.empty() || !(others.back() == directory)) others.emplace_back(directory);
  return static_cast<std::uint16_t>(others.size());
}

// One argument's matches, appended while there is room; the DOS error of a search that found
// nothing, or 0.
std::uint16_t AddMatches(const std::string& argument, bool first) {
  std::string path = FullPath(argument);
  const std::size_t nameStart = NameStart(path);
  // The dot is looked for in the name alone: "C:\V1.2\SONG" still gets ".MOD". The view of the
  // directory is taken after this, as appending may move the string's storage.
  if (path.find('.', nameStart) == std::string::npos) path += ".MOD";
  const std::string_view directory = std::string_view(path).substr(0, nameStart);
  // Set before the search, so a first argument that finds nothing still fixes the list's own
  // directory.
  if (first) fileList.directory = directory;

  SearchRecord record;
  std::uint16_t error = FindFirst(path, kEveryEntry, record);
  if (error != 0) return error;
  const std::uint16_t directoryNumber = DirectoryNumber(directory);
  // Ends when DOS has no more matches or the list is full; both return 0, so matches beyond the
  // capacity are dropped silently.
  while (error == 0 && fileList.count < kFileListCapacity) {
    FileListName& entry = fileList.names[fileList.count];
    const std::string_view name = std::string_view(record.name()).substr(0, kFileListNameLength);
    entry.length = static_cast<std::uint8_t>(name.size());
    name.copy(entry.text.data(), name.size());
    fileList.directoryOf[fileList.count] = directoryNumber;
    ++fileList.count;
    error = FindNext(record);
  }
  return 0;
}

// The policy for a module that loaded with error `code`.
bool KeepDefective(std::uint8_t code) {
  // With no file there is nothing to keep, so neither the policy nor the question applies.
  if (code == load_error::kFileNotFound) return false;
  switch (settings.defectivePolicy) {
    case SkipAlways:
      return false;
    case LoadAlways:
      return true;
    default:
      if (coreState.pictureMode) return false;
      ShortString question("Error: ");
      question.Append(LoadErrorText(code));
      question.Append(". Load anyway?");
      return AskBox(question);
  }
}

void ClearFileList() {
  fileList.names = {};
  fileList.directoryOf = {};
  fileList.otherDirectories.clear();
  fileList.directory.Clear();
  fileList.count = 0;
  fileList.current = 0;
}

}  // namespace

bool ListCommandLine(bool withPanel) {
  ClearFileList();
  bool allFound = true;
  const std::size_t arguments = ArgumentCount();
  // Arguments count from 1. Once the list is full the rest are not searched, and the result does
  // not reflect them.
  for (std::size_t i = 1; i <= arguments && fileList.count < kFileListCapacity; ++i) {
    const std::uint16_t error = AddMatches(Argument(i), i == 1);
    if (error == 0) continue;
    allFound = false;
    // The box names no file; the host names it where a person reads it.
    if (startRequest.searchFailed != nullptr) startRequest.searchFailed(i, error);
    if (withPanel) MessageBox(SearchErrorText(error));
  }
  return allFound;
}

void ListFiles(const std::vector<std::string>& paths) {
  ClearFileList();
  for (const std::string& path : paths) {
    if (fileList.count == kFileListCapacity) break;
    const std::size_t nameStart = NameStart(path);
    const std::string_view directory = std::string_view(path).substr(0, nameStart);
    if (directory.size() > ShortString::kCapacity) continue;  // a cut directory names another
    // Taken from the first path kept, not the first given, since over-long ones were skipped
    // above.
    if (fileList.count == 0) fileList.directory = directory;
    FileListName& entry = fileList.names[fileList.count];
    const std::string_view name = std::string_view(path).substr(nameStart, kFileListNameLength);
    entry.length = static_cast<std::uint8_t>(name.size());
    name.copy(entry.text.data(), name.size());
    fileList.directoryOf[fileList.count] = DirectoryNumber(directory);
    ++fileList.count;
  }
}

std::string FileListPath(std::uint16_t n) {
  // Entries count from 1 while the arrays count from 0: entry 3 with directory number 2 is
  // otherDirectories[1] followed by names[2]. Other values of n give an empty path.
  if (n < 1 || n > fileList.count) return {};
  const std::uint16_t number = fileList.directoryOf[n - 1];
  std::string path(number == 0 ? fileList.directory.View()
                               : fileList.otherDirectories[number - 1].View());
  path += fileList.names[n - 1].View();
  return path;
}

void LoadFile(std::string_view path) {
  coreState.currentFileName = path.substr(NameStart(path));
  if (playing) StopPlayback();
  // Remembered because the transport is enabled below only when going from no module to one.
  const bool moduleBefore = coreState.moduleLoaded;
  if (moduleBefore) FreeModule();
  LoadModule(path);
  // Called whether or not the load succeeded, before the policy decides.
  if (startRequest.moduleRead != nullptr) startRequest.moduleRead(path);

  if (loadError != load_error::kOk && !KeepDefective(loadError)) {
    FreeModule();
    coreState.moduleLoaded = false;
    if (!coreState.pictureMode) DisableTransport();
    coreState.loadFailed = true;
    return;
  }
  if (!moduleBefore && !coreState.pictureMode) EnableTransport();
  coreState.moduleLoaded = true;
  ScanSong();
  EndPauseAndSampling();
  coreState.paused = false;
  StartPlayback();
  coreState.loadFailed = false;
  if (coreState.pictureMode) return;
  MouseHide();
  ShowVoiceLeds();
  DrawSongInfo();
  LatchButton(playButton);
  MouseShow();
}
