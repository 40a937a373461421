#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pc/dos/files/archive_shelf.h"
#include "pc/dos/files/dos_names.h"
#include "pc/dos/files/held_file.h"
#include "pc/program_types.h"

namespace pc {

// What the host says of a file, as DOS shows it.
struct HostStat {
  bool exists = false;
  bool directory = false;  // a folder, or an archive shown as one
  bool regular = false;
  bool archive = false;
  bool readOnly = false;
  std::uint32_t size = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// DOS's view of the host's files: drive letters map to host folders, names are shown as 8.3
// names (dos_names.h), lookups ignore case. An archive (archives/archive_reader.h) is a
// read-only folder of the files it holds; a file taken out of one, or crunched with
// PowerPacker, is held in memory, whole, when it is opened for reading. Other handles are host
// file descriptors. The presented file (the program file) is held too.
class DosFileSystem {
 public:
  static constexpr int kFirstFileHandle = 5;  // 0..4 are the standard devices
  static constexpr int kMaxHandles = 20;

  DosFileSystem() = default;
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  // Drive 0 is A:. A drive without a host folder is a floppy drive with no disk in it.
  void MapDrive(std::uint8_t drive, std::filesystem::path hostRoot);
  void AddEmptyDrive(std::uint8_t drive);
  // Host files in `hostDirectory` named after `binding.hostStem` get the program's DOS name.
  void AddNameBinding(std::filesystem::path hostDirectory, NameBinding binding);
  // Through DOS, the host file reads as `bytes` (which outlive the file system; no host file is
  // written), read only: the program file, whose data the executable carries where strip
  // leaves it.
  void PresentFile(const std::filesystem::path& hostFile, std::span<const std::uint8_t> bytes);
  // The file DOS names `dosName` in `hostDirectory` is kept at `storedAt` instead (a folder the
  // user cannot write keeps its files elsewhere): opened from there once it exists, until then
  // from the folder, and created there.
  void AddFileRedirect(std::filesystem::path hostDirectory, std::string dosName,
                       std::filesystem::path storedAt);
  // Makes the drive and directory holding `hostDirectory` current, as DOS was left at start.
  bool SetCurrentFromHost(const std::filesystem::path& hostDirectory);

  // What selecting a drive answers: the number of drive letters (A: up to the last one).
  std::uint8_t DriveCount() const { return static_cast<std::uint8_t>(drives_.size()); }
  std::uint8_t CurrentDrive() const { return currentDrive_; }
  // A drive that does not exist is refused: the current drive stays.
  void SelectDrive(std::uint8_t drive);
  // The current directory of a drive (0 = current drive, 1 = A:) without drive or leading "\".
  DosResult CurrentDirectory(std::uint8_t drive, std::string& out) const;
  DosResult ChangeDirectory(std::string_view path);

  // "C:\DIR\NAME.EXT": drive and current directory filled in, "." and ".." resolved, upper
  // case; a trailing backslash is kept.
  DosResult FullPath(std::string_view path, std::string& out) const;
  // The DOS path of a host file or folder (the part that does not exist yet is upper-cased); a
  // host path may go on into an archive ("songs.zip/a.mod").
  std::optional<std::string> DosPathOf(const std::filesystem::path& hostPath) const;
  // The host path of an existing DOS file or directory; inside an archive, the archive's path
  // followed by the file's own, as the host would name it.
  DosResult HostPathOf(std::string_view dosPath, std::filesystem::path& out) const;
  // A directory, or an archive's folder or a folder in one.
  bool IsFolder(std::string_view dosPath) const;
  // Why the file cannot be read, or was read only in part, as the last open found: an archive
  // that is damaged or too large a file in it, a crunched file that is damaged. Empty when
  // nothing is known against it.
  std::string ProblemWith(std::string_view dosPath) const;

  // Access mode in the low three bits: 0 read, 1 write, 2 read and write.
  DosResult Open(std::string_view path, std::uint8_t accessMode);
  // 3Ch: a new empty file, or an existing one emptied, open for reading and writing. A new file
  // beside the program file takes the program's host name with the new extension.
  DosResult Create(std::string_view path);
  DosResult Close(std::uint16_t handle);
  // Answers the number of bytes transferred; fewer than asked means end of file.
  DosResult Read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count);
  DosResult Write(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count);
  // Origin 0 start, 1 current position, 2 end; answers the new position.
  DosResult Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset);
  bool IsOpen(std::uint16_t handle) const;

  DosResult FindFirst(std::string_view pattern, std::uint8_t attributes, DosFindData& data) const;
  DosResult FindNext(DosFindData& data) const;

  // The directory's entries with their DOS names (sockets, pipes and devices are left out).
  // `directories`, when given, receives the host names of the entries that are directories,
  // as the directory read tells them without a status call per entry.
  std::vector<DosNameEntry> ListHostDirectory(
      const std::filesystem::path& hostDirectory,
      std::unordered_set<std::string>* directories = nullptr) const;

  // What an archive holds, as DOS shows it.
  std::shared_ptr<const ArchiveTree> ArchiveAt(const std::filesystem::path& hostArchive) const {
    return archives_.Tree(hostArchive);
  }

 private:
  struct Drive {
    std::optional<std::filesystem::path> hostRoot;  // none: no disk
    std::vector<std::string> currentDirectory;      // DOS names below the root
  };
  struct ParsedPath {
    std::uint8_t drive = 0;
    std::vector<std::string> components;  // absolute, resolved, upper case
    bool trailingSeparator = false;
  };

  // Where a DOS path leads: a host file or folder, or a file or folder in an archive.
  struct Place {
    std::filesystem::path host;                  // inside an archive: the archive
    std::shared_ptr<const ArchiveTree> archive;  // from the archive's own folder down
    std::size_t node = ArchiveTree::kRoot;
    std::filesystem::path inside;       // the archive's names down to the node
    std::vector<std::string> dosNames;  // of the components walked
  };

  DosResult Parse(std::string_view path, ParsedPath& out) const;
  // Follows components[0..count); error 3 (or 2 for the last when `lastIsFile`).
  DosResult Locate(const ParsedPath& path, std::size_t count, bool lastIsFile, Place& out) const;
  DosResult LocateAll(std::string_view path, Place& out) const;
  std::vector<NameBinding> BindingsFor(const std::filesystem::path& hostDirectory) const;
  bool IsPresented(const std::filesystem::path& hostDirectory, const std::string& hostName) const;
  // Where a redirected file is kept, when `dosName` in `hostDirectory` is one.
  std::optional<std::filesystem::path> RedirectOf(const std::filesystem::path& hostDirectory,
                                                  const std::string& dosName) const;
  // The host name a new file `dosName` gets in `hostDirectory`.
  std::string NewHostName(const std::filesystem::path& hostDirectory,
                          const std::string& dosName) const;
  DosResult OpenHost(const std::filesystem::path& host, int flags);
  // The first free handle, kMaxHandles when none is.
  int FreeSlot() const;
  // Where a redirected file that exists is kept, when `path` names one.
  std::optional<std::filesystem::path> KeptElsewhere(std::string_view path) const;
  // Opens an archive's file, or a host file crunched with PowerPacker, into a held file.
  DosResult OpenHeld(const Place& place, const std::string& fullPath, int slot);
  DosResult HoldBytes(std::vector<std::uint8_t> bytes, std::size_t readable, std::string problem,
                      const std::string& fullPath, int slot);
  void Remember(const std::string& fullPath, std::string problem);

  std::vector<Drive> drives_;
  std::uint8_t currentDrive_ = 2;
  std::vector<std::pair<std::filesystem::path, NameBinding>> bindings_;
  struct PresentedFile {
    std::filesystem::path directory;
    std::string name;
    std::span<const std::uint8_t> bytes;
  };
  std::optional<PresentedFile> presented_;
  struct Redirect {
    std::filesystem::path hostDirectory;
    std::string dosName;
    std::filesystem::path storedAt;
  };
  std::vector<Redirect> redirects_;
  // The aliases given so far, by host directory (host name to DOS name).
  mutable std::map<std::filesystem::path, std::map<std::string, std::string>> aliases_;
  std::array<int, kMaxHandles> handles_{};  // host descriptors + 1; 0 = free
  std::array<std::unique_ptr<HeldFile>, kMaxHandles> held_{};
  mutable ArchiveShelf archives_;
  // Problems met by opens, by full DOS path; forgotten when the path opens whole.
  std::map<std::string, std::string> problems_;
  // The status of a folder's entries, kept for a second: the file selector searches a folder
  // twice at once, and a folder of thousands of files costs a status call for each entry. A
  // write through DOS forgets it; a change from outside shows within the second.
  static constexpr std::chrono::milliseconds kStatCacheLife{1000};
  struct StatCache {
    std::filesystem::path directory;
    std::chrono::steady_clock::time_point taken;
    std::unordered_map<std::string, HostStat> stats;
  };
  mutable StatCache statCache_;
};

}  // namespace pc
