/*
 * Serves DOS file calls from host folders and from archives shown as folders. A path is first
 * parsed as text against the drive's current folder, then walked name by name to a host path or a
 * node of an archive's tree, and only then opened, listed or entered. Open files share one range
 * of slots over two tables, host descriptors and files held in memory, and a slot is taken when
 * either has an entry. Aliases are remembered by folder between listings, and the status cache
 * used for listings is emptied before a create or write goes through to the host.
 */
#include "pc/dos/files/dos_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "pc/dos/files/power_packer.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

// `name` in the folder open as `folder` (AT_FDCWD: `name` is a whole path): one status call,
// and a permission call only for a file of another owner.
HostStat StatHostAt(int folder, const char* name) {
  HostStat result;
  struct stat st {};
  // Links are followed, so a link to a folder counts as a folder. A failed call leaves `exists`
  // false.
  if (::fstatat(folder, name, &st, 0) != 0) return result;
  result.exists = true;
  result.directory = S_ISDIR(st.st_mode);
  result.regular = S_ISREG(st.st_mode);
  const std::string_view path(name);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name is tested whole. A
  // regular file with an archive's name is turned into a folder here, which makes every later
  // check treat it as one.
  if (result.regular && IsArchiveName(path.substr(path.rfind('/') + 1))) {
    result.archive = true;
    result.directory = true;
    result.regular = false;
  }
  // Write bits count even for a superuser, so that a file marked read-only stays read-only.
  static const uid_t self = ::geteuid();
  const bool ownWritable = st.st_uid == self && (st.st_mode & S_IWUSR) != 0;
  // Mode 0444 is read-only at once, and an own file with 0644 is writable at once; 0644 of another
  // owner is settled by the permission call.
  result.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                    (!ownWritable && ::faccessat(folder, name, W_OK, 0) != 0);
  // DOS sizes have 32 bits, so a larger file shows the largest size instead of a wrapped one.
  result.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
  const DosStamp stamp = DosStampOf(st.st_mtime);
  result.date = stamp.date;
  result.time = stamp.time;
  return result;
}

HostStat StatHost(const fs::path& path) {
  return StatHostAt(AT_FDCWD, path.c_str());
}

// A folder held open while its entries are asked for their status: each call then looks up one
// name instead of walking the whole path again.
class OpenFolder {
 public:
  explicit OpenFolder(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path_(path) {}
  ~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  // When the folder could not be opened, the entry is still looked up by its whole path.
  HostStat Stat(const std::string& name) const {
    return fd_ >= 0 ? StatHostAt(fd_, name.c_str()) : StatHost(path_ / name);
  }

 private:
  int fd_;
  fs::path path_;
};

// The read-only bit is left off folders, archives among them. A host name that starts with a dot
// becomes hidden, so ".x" as a writable file gets the archive and hidden bits.
std::uint8_t AttributesOf(const std::string& hostName, const HostStat& st) {
  std::uint8_t attributes = st.directory ? dos_attribute::kDirectory : dos_attribute::kArchive;
  if (st.readOnly && !st.directory) attributes |= dos_attribute::kReadOnly;
  if (!hostName.empty() && hostName.front() == '.') attributes |= dos_attribute::kHidden;
  return attributes;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

DosFileSystem::~DosFileSystem() {
  // The table holds the descriptor plus one, so that 0 can mean a free slot even though 0 is a
  // valid descriptor.
  for (int& handle : handles_) {
    if (handle != 0) ::close(handle - 1);
  }
}

void DosFileSystem::MapDrive(std::uint8_t drive, fs::path hostRoot) {
  if (drives_.size() <= drive) drives_.resize(drive + 1u);
  drives_[drive].hostRoot = std::move(hostRoot);
}

void DosFileSystem::AddEmptyDrive(std::uint8_t drive) {
  if (drives_.size() <= drive) drives_.resize(drive + 1u);
  drives_[drive].hostRoot.reset();
}

void DosFileSystem::AddNameBinding(fs::path hostDirectory, NameBinding binding) {
  bindings_.emplace_back(std::move(hostDirectory), std::move(binding));
}

void DosFileSystem::PresentFile(const fs::path& hostFile, std::span<const std::uint8_t> bytes) {
  // One file is presented at a time: a later call replaces the earlier one.
  presented_ = PresentedFile{hostFile.parent_path(), hostFile.filename().string(), bytes};
}

bool DosFileSystem::IsPresented(const fs::path& hostDirectory, const std::string& hostName) const {
  // The name is compared first, so the host is asked about the folders only when the name fits. If
  // that question fails, the file counts as not presented.
  if (!presented_ || hostName != presented_->name) return false;
  std::error_code error;
  return fs::equivalent(hostDirectory, presented_->directory, error);
}

void DosFileSystem::AddFileRedirect(fs::path hostDirectory, std::string dosName,
                                    fs::path storedAt) {
  // Raised to upper case because the names it is later compared with come from Parse, which raises
  // them too.
  redirects_.push_back(
      Redirect{std::move(hostDirectory), ToUpperAscii(dosName), std::move(storedAt)});
}

std::optional<fs::path> DosFileSystem::RedirectOf(const fs::path& hostDirectory,
                                                  const std::string& dosName) const {
  // The first match wins. A folder that cannot be compared, for instance because it is gone, is no
  // match.
  for (const Redirect& redirect : redirects_) {
    std::error_code error;
    if (redirect.dosName == dosName && fs::equivalent(redirect.hostDirectory, hostDirectory, error))
      return redirect.storedAt;
  }
  return std::nullopt;
}

// Picks the host name for a file DOS is about to create. With the stem SONG bound to "my song",
// SONG.MOD becomes "my song.mod" and SONG alone becomes "my song"; a stem without a binding keeps
// its DOS name.
std::string DosFileSystem::NewHostName(const fs::path& hostDirectory,
                                       const std::string& dosName) const {
  const std::size_t dot = dosName.find('.');
  const std::string stem = dosName.substr(0, dot);
  for (const NameBinding& binding : BindingsFor(hostDirectory)) {
    if (binding.dosStem != stem) continue;
    return dot == std::string::npos ? binding.hostStem
                                    : binding.hostStem + ToLowerAscii(dosName.substr(dot));
  }
  return dosName;
}

std::vector<NameBinding> DosFileSystem::BindingsFor(const fs::path& hostDirectory) const {
  std::vector<NameBinding> result;
  for (const auto& [directory, binding] : bindings_) {
    std::error_code error;
    if (fs::equivalent(directory, hostDirectory, error)) result.push_back(binding);
  }
  return result;
}

// Gives the DOS names of a host folder's files and subfolders. Anything else, such as a pipe or a
// link that leads nowhere, is skipped. When `directories` is given, it receives the host names of
// the folders and of entries named like archives, which saves the caller a status call for each.
std::vector<DosNameEntry> DosFileSystem::ListHostDirectory(
    const fs::path& hostDirectory, std::unordered_set<std::string>* directories) const {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(hostDirectory, error), end; !error && it != end;
       it.increment(error)) {
    // The type the directory read gave; only a link costs a status call.
    std::error_code typeError;
    const bool directory = it->is_directory(typeError);
    if (typeError) continue;
    const bool regular = !directory && it->is_regular_file(typeError);
    if (typeError || !(directory || regular)) continue;
    names.push_back(it->path().filename().string());
    if ((directory || IsArchiveName(names.back())) && directories != nullptr) {
      directories->insert(names.back());
    }
  }
  // This reference stays valid while the map grows, so the same record feeds the mapping and takes
  // its results.
  std::map<std::string, std::string>& given = aliases_[hostDirectory];
  std::vector<DosNameEntry> entries =
      MapDirectoryNames(std::move(names), BindingsFor(hostDirectory), given);
  for (const DosNameEntry& entry : entries) {
    // An alias with a '~' is remembered and passed into the next mapping of the same folder, so
    // that a name already told to a DOS program can be kept when other files come or go.
    if (entry.dosName.find('~') != std::string::npos) given[entry.hostName] = entry.dosName;
  }
  return entries;
}

// Goes through the DOS path so that the stored components are DOS names. The current drive and
// folder change only after both steps have succeeded.
bool DosFileSystem::SetCurrentFromHost(const fs::path& hostDirectory) {
  const auto dosPath = DosPathOf(hostDirectory);
  if (!dosPath) return false;
  ParsedPath parsed;
  if (!Parse(*dosPath, parsed).ok()) return false;
  currentDrive_ = parsed.drive;
  drives_[parsed.drive].currentDirectory = parsed.components;
  return true;
}

void DosFileSystem::SelectDrive(std::uint8_t drive) {
  // Drives 0 and 1, A: and B:, can be selected with no folder behind them, as floppy drives
  // without a disk; the others need a root. A refused number leaves the current drive as it is.
  if (drive < drives_.size() && (drives_[drive].hostRoot || drive < 2)) currentDrive_ = drive;
}

DosResult DosFileSystem::CurrentDirectory(std::uint8_t drive, std::string& out) const {
  // Here 0 stands for the current drive and 1 for A:, so 3 gives index 2, which is C:.
  const int index = drive == 0 ? currentDrive_ : drive - 1;
  if (index >= static_cast<int>(drives_.size())) return DosResult::Fail(dos_error::kInvalidDrive);
  out.clear();
  // The result has neither drive letter nor leading backslash, and is empty at the root.
  for (const std::string& component : drives_[index].currentDirectory) {
    if (!out.empty()) out += '\\';
    out += component;
  }
  return DosResult::Ok();
}

// Works on text alone and looks nothing up on the host. With C:\MUSIC current, "..\a/b" starts
// from MUSIC, drops it at "..", and ends as drive 2 with the components A and B. Success also
// means that the drive number is a valid index, which Locate relies on.
DosResult DosFileSystem::Parse(std::string_view path, ParsedPath& out) const {
  out = ParsedPath{};
  out.drive = currentDrive_;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter =
        static_cast<char>(path[0] >= 'a' && path[0] <= 'z' ? path[0] - 32 : path[0]);
    if (letter < 'A' || letter > 'Z') return DosResult::Fail(dos_error::kInvalidDrive);
    out.drive = static_cast<std::uint8_t>(letter - 'A');
    path.remove_prefix(2);
  }
  if (out.drive >= drives_.size()) return DosResult::Fail(dos_error::kInvalidDrive);
  if (path.empty() || !IsSeparator(path.front())) {
    // A path without a leading separator starts in the named drive's own current folder, so "D:X"
    // depends on D: even while C: is current.
    out.components = drives_[out.drive].currentDirectory;
  }
  // Kept because the empty last part is dropped below, while Create and FindFirst must refuse a
  // path that ends in a separator.
  out.trailingSeparator = !path.empty() && IsSeparator(path.back());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      // At the root ".." has nothing to drop and stays there, so no path climbs above the drive's
      // folder.
      if (!out.components.empty()) out.components.pop_back();
    } else if (!component.empty() && component != ".") {
      out.components.push_back(ToUpperAscii(component));
    }
    start = end + 1;
  }
  return DosResult::Ok();
}

// The absolute form also serves as the key for remembered problems, so a relative and a full
// spelling of the same path meet there. The root becomes "C:\", and a trailing separator on other
// paths is kept.
DosResult DosFileSystem::FullPath(std::string_view path, std::string& out) const {
  ParsedPath parsed;
  const DosResult result = Parse(path, parsed);
  if (!result.ok()) return result;
  out = std::string(1, static_cast<char>('A' + parsed.drive)) + ":\\";
  for (std::size_t i = 0; i < parsed.components.size(); ++i) {
    if (i != 0) out += '\\';
    out += parsed.components[i];
  }
  if (parsed.trailingSeparator && !parsed.components.empty()) out += '\\';
  return DosResult::Ok();
}

// Walks the first `count` components from the drive's root; callers pass one less than all of them
// to get the folder that holds the last name. Once an archive is entered, `host` stays at the
// archive file while `node` and `inside` move on within it. `dosNames` collects the DOS name of
// each step, whatever spelling was typed.
DosResult DosFileSystem::Locate(const ParsedPath& path, std::size_t count, bool lastIsFile,
                                Place& out) const {
  const Drive& drive = drives_[path.drive];
  if (!drive.hostRoot) return DosResult::Fail(dos_error::kDriveNotReady);
  out = Place{};
  out.host = *drive.hostRoot;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& wanted = path.components[i];
    const bool last = i + 1 == count;
    // For C:\A\B a missing A is always "path not found"; a missing B is "file not found" only if
    // the caller says that the last name is a file.
    const DosResult missing =
        DosResult::Fail(last && lastIsFile ? dos_error::kFileNotFound : dos_error::kPathNotFound);
    // Inside an archive the tree answers alone, and the host is not asked again.
    if (out.archive) {
      const auto child = out.archive->Child(out.node, wanted);
      if (!child) return missing;
      const ArchiveTree::Node& node = out.archive->node(child->second);
      if (!last && !node.directory) return DosResult::Fail(dos_error::kPathNotFound);
      out.node = child->second;
      out.inside /= node.name;
      out.dosNames.push_back(child->first);
      continue;
    }
    const DosNameEntry* found = nullptr;
    // Must outlive `found`, which points into it. DOS names are searched through before long
    // names, so an exact DOS name wins.
    const std::vector<DosNameEntry> entries = ListHostDirectory(out.host);
    for (const DosNameEntry& entry : entries) {
      if (entry.dosName == wanted) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) {
      // A long name typed in full is accepted too, without regard to case.
      for (const DosNameEntry& entry : entries) {
        if (ToUpperAscii(entry.hostName) == wanted) {
          found = &entry;
          break;
        }
      }
    }
    if (found == nullptr) return missing;
    out.host /= found->hostName;
    out.dosNames.push_back(found->dosName);
    // The status is fetched only where the kind matters here: for a folder to pass through, or for
    // a last name that may be an archive. The kind of any other last name is left for the caller
    // to check.
    if (!last || IsArchiveName(found->hostName)) {
      const HostStat st = StatHost(out.host);
      if (st.archive) {
        out.archive = archives_.Tree(out.host);
      } else if (!last && !st.directory) {
        return DosResult::Fail(dos_error::kPathNotFound);
      }
    }
  }
  return DosResult::Ok();
}

DosResult DosFileSystem::LocateAll(std::string_view path, Place& out) const {
  ParsedPath parsed;
  const DosResult result = Parse(path, parsed);
  if (!result.ok()) return result;
  return Locate(parsed, parsed.components.size(), true, out);
}

DosResult DosFileSystem::HostPathOf(std::string_view dosPath, fs::path& out) const {
  Place place;
  const DosResult result = LocateAll(dosPath, place);
  if (!result.ok()) return result;
  // For a file in an archive this is the archive's path with the inner path joined on; it names
  // the file but cannot be opened on the host.
  out = place.inside.empty() ? place.host : place.host / place.inside;
  return DosResult::Ok();
}

bool DosFileSystem::IsFolder(std::string_view dosPath) const {
  Place place;
  if (!LocateAll(dosPath, place).ok()) return false;
  if (place.archive) return place.archive->node(place.node).directory;
  return StatHost(place.host).directory;
}

// A problem remembered from opening this path comes first. Otherwise only an archive itself gets a
// text, either its own problem or a plain remark on what it is; for a file inside one, or an
// ordinary file, the answer is empty.
std::string DosFileSystem::ProblemWith(std::string_view dosPath) const {
  std::string full;
  if (FullPath(dosPath, full).ok()) {
    const auto known = problems_.find(full);
    if (known != problems_.end()) return known->second;
  }
  Place place;
  if (!LocateAll(dosPath, place).ok() || !place.archive || place.node != ArchiveTree::kRoot) {
    return {};
  }
  if (!place.archive->problem().empty()) return place.archive->problem();
  return place.archive->FileCount() == 0 ? "an empty archive" : "an archive, a folder to DOS";
}

std::optional<std::string> DosFileSystem::DosPathOf(const fs::path& hostPath) const {
  std::error_code error;
  // The weak form accepts a path whose last parts do not exist yet.
  const fs::path absolute = fs::weakly_canonical(fs::absolute(hostPath, error), error);
  if (error) return std::nullopt;
  // The drive whose folder holds the path most closely gives the shortest DOS path.
  int bestDrive = -1;
  std::size_t bestDepth = 0;
  for (std::size_t d = 0; d < drives_.size(); ++d) {
    if (!drives_[d].hostRoot) continue;
    const fs::path root = fs::weakly_canonical(*drives_[d].hostRoot, error);
    if (error) continue;
    // Compares whole path parts, so the root /data/mod does not claim /data/mods/x.
    auto [rootEnd, pathIt] =
        std::mismatch(root.begin(), root.end(), absolute.begin(), absolute.end());
    // A root such as "/" iterates as one empty trailing element on some paths; ignore it.
    if (rootEnd != root.end() && !(std::next(rootEnd) == root.end() && rootEnd->empty())) continue;
    const auto depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
    // With /music on C: and /music/new on D:, the path /music/new/a.mod matches both, and D: wins
    // with three parts against two.
    if (bestDrive < 0 || depth > bestDepth) {
      bestDrive = static_cast<int>(d);
      bestDepth = depth;
    }
  }
  if (bestDrive < 0) return std::nullopt;
  const fs::path root = fs::weakly_canonical(*drives_[bestDrive].hostRoot, error);
  const fs::path relative = absolute.lexically_relative(root);
  std::string dos = std::string(1, static_cast<char>('A' + bestDrive)) + ":";
  fs::path hostDirectory = root;
  std::shared_ptr<const ArchiveTree> archive;  // once the path has entered one
  std::size_t node = ArchiveTree::kRoot;
  bool exists = true;
  for (const fs::path& part : relative) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    std::string dosName = ToUpperAscii(name);
    // Once a name is not found, nothing below it can be either, so the remaining names are only
    // raised to upper case.
    if (exists) {
      exists = false;
      if (archive) {
        for (const auto& [childName, child] : archive->node(node).children) {
          if (archive->node(child).name == name) {
            dosName = childName;
            node = child;
            exists = true;
            break;
          }
        }
      } else {
        for (const DosNameEntry& entry : ListHostDirectory(hostDirectory)) {
          if (entry.hostName == name) {
            dosName = entry.dosName;
            exists = true;
            break;
          }
        }
        // The name is tested first to spare ordinary files a status call. From here on the names
        // are looked up in the tree.
        if (exists && IsArchiveName(name) && StatHost(hostDirectory / name).archive) {
          archive = archives_.Tree(hostDirectory / name);
        }
      }
    }
    dos += "\\" + dosName;
    hostDirectory /= name;
  }
  // A bare "C:" would mean the current folder of C:, so the root needs its backslash.
  if (dos.size() == 2) dos += "\\";
  return dos;
}

// Changes the current folder of the drive that the path names, without selecting that drive. A
// path that does not parse, even for an invalid drive, is reported as "path not found".
DosResult DosFileSystem::ChangeDirectory(std::string_view path) {
  ParsedPath parsed;
  DosResult result = Parse(path, parsed);
  if (!result.ok()) return DosResult::Fail(dos_error::kPathNotFound);
  Place place;
  result = Locate(parsed, parsed.components.size(), false, place);
  if (!result.ok()) return result;
  const bool folder =
      place.archive ? place.archive->node(place.node).directory : StatHost(place.host).directory;
  if (!folder) return DosResult::Fail(dos_error::kPathNotFound);
  // The DOS names, so that a long name typed in full becomes its alias.
  drives_[parsed.drive].currentDirectory = std::move(place.dosNames);
  return DosResult::Ok();
}

// An empty problem clears what was known, so a file that opens well later loses its old text.
void DosFileSystem::Remember(const std::string& fullPath, std::string problem) {
  if (problem.empty()) {
    problems_.erase(fullPath);
    return;
  }
  // The whole list is emptied at 64 entries, which bounds it without tracking which is oldest.
  if (problems_.size() >= 64) problems_.clear();
  problems_[fullPath] = std::move(problem);
}

// Puts a file's bytes into `slot`, which the caller must have found free. A file that arrives with
// a problem is not unpacked but held as it is, marked as damaged.
DosResult DosFileSystem::HoldBytes(std::vector<std::uint8_t> bytes, std::size_t readable,
                                   std::string problem, const std::string& fullPath, int slot) {
  // A crunched file is read as the module it holds, as the players of its day did.
  if (problem.empty() && IsPowerPacked(bytes)) {
    Decrunched decrunched = DecrunchPowerPacker(bytes, kLargestModuleBytes);
    if (!decrunched.problem.empty()) {
      // The open still succeeds: the packed bytes are held with a readable length of 0, and the
      // reason is remembered for ProblemWith.
      Remember(fullPath, decrunched.problem);
      held_[slot] = std::make_unique<HeldFile>(std::move(bytes), 0, true);
      return DosResult::Ok(static_cast<std::uint32_t>(slot));
    }
    bytes = std::move(decrunched.bytes);
    // The old count belonged to the packed bytes and would be wrong for the unpacked ones.
    readable = bytes.size();
  }
  const bool damaged = !problem.empty();
  Remember(fullPath, std::move(problem));
  held_[slot] = std::make_unique<HeldFile>(std::move(bytes), readable, damaged);
  return DosResult::Ok(static_cast<std::uint32_t>(slot));
}

// Reads a whole file into memory, either an archive's entry or a crunched host file, and passes it
// on to HoldBytes. The caller has already checked that the place is a file and that the slot is
// free.
DosResult DosFileSystem::OpenHeld(const Place& place, const std::string& fullPath, int slot) {
  if (place.archive) {
    const ArchiveTree::Node& node = place.archive->node(place.node);
    ArchiveExtract got = ExtractArchiveEntry(place.host, node.entry, kLargestModuleBytes);
    // Only a refused entry fails the open. One that was read with a problem goes on, together with
    // the part that is readable.
    if (got.refused) {
      Remember(fullPath, std::move(got.problem));
      return DosResult::Fail(dos_error::kAccessDenied);
    }
    return HoldBytes(std::move(got.bytes), got.readable, std::move(got.problem), fullPath, slot);
  }
  // A crunched module is larger than its original only by its bookkeeping, an eighth at most.
  constexpr std::size_t kLargestCrunched = kLargestModuleBytes + kLargestModuleBytes / 8;
  std::ifstream file(place.host, std::ios::binary);
  // One byte more than the limit, so a file that is too large shows itself by filling the buffer,
  // without a separate question for its size.
  std::vector<std::uint8_t> bytes(kLargestCrunched + 1);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() > kLargestCrunched) {
    Remember(fullPath, "crunched with PowerPacker, and larger than any crunched module");
    return DosResult::Fail(dos_error::kAccessDenied);
  }
  const std::size_t readable = bytes.size();
  return HoldBytes(std::move(bytes), readable, {}, fullPath, slot);
}

DosResult DosFileSystem::Open(std::string_view path, std::uint8_t accessMode) {
  // The low three bits are the access: 0 read, 1 write, 2 both. The sharing bits above them are
  // ignored.
  const int access = accessMode & 7;
  if (access > 2) return DosResult::Fail(dos_error::kInvalidAccessMode);
  std::string fullPath;
  DosResult result = FullPath(path, fullPath);
  if (!result.ok()) return result;
  Place place;
  result = LocateAll(path, place);
  // A redirected file that exists replaces whatever the walk found, and also its failure, so this
  // must come before the result is tested.
  if (const auto stored = KeptElsewhere(path)) {
    place = Place{};
    place.host = *stored;
    result = DosResult::Ok();
  }
  if (!result.ok()) return result;
  const int slot = FreeSlot();
  if (place.archive) {
    // Access is checked before the slot, so a forbidden open is reported as such even when all
    // handles are in use.
    if (place.archive->node(place.node).directory || access != 0) {
      return DosResult::Fail(dos_error::kAccessDenied);
    }
    if (slot == kMaxHandles) return DosResult::Fail(dos_error::kTooManyOpenFiles);
    return OpenHeld(place, fullPath, slot);
  }
  const HostStat st = StatHost(place.host);
  // Folders and devices are refused here, before anything is opened.
  if (!st.regular) return DosResult::Fail(dos_error::kAccessDenied);
  if (access != 0 && st.readOnly) return DosResult::Fail(dos_error::kAccessDenied);
  if (slot == kMaxHandles) return DosResult::Fail(dos_error::kTooManyOpenFiles);
  if (IsPresented(place.host.parent_path(), place.host.filename().string())) {
    if (access != 0) return DosResult::Fail(dos_error::kAccessDenied);
    const std::span<const std::uint8_t> bytes = presented_->bytes;
    // The handle gets its own copy of the bytes, so reading it never touches the file on the host.
    held_[slot] = std::make_unique<HeldFile>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                             bytes.size(), false);
    return DosResult::Ok(static_cast<std::uint32_t>(slot));
  }
  // Without the non-blocking flag the open could wait for ever if a pipe had taken the file's
  // place since the status check.
  const int flags = (access == 0   ? O_RDONLY
                     : access == 1 ? O_WRONLY
                                   : O_RDWR) |
                    O_NONBLOCK | O_CLOEXEC;
  const int descriptor = ::open(place.host.c_str(), flags);
  if (descriptor < 0) {
    return DosResult::Fail(errno == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied);
  }
  if (access == 0) {
    std::array<std::uint8_t, 4> mark{};
    // pread leaves the file position at 0, so the program's first read still starts at the
    // beginning. A file shorter than four bytes cannot match. Files opened for writing skip this
    // test and are seen as they are stored.
    if (::pread(descriptor, mark.data(), mark.size(), 0) == static_cast<ssize_t>(mark.size()) &&
        IsPowerPacked(mark)) {
      ::close(descriptor);
      return OpenHeld(place, fullPath, slot);
    }
  }
  Remember(fullPath, {});
  handles_[slot] = descriptor + 1;
  return DosResult::Ok(static_cast<std::uint32_t>(slot));
}

// Returns kMaxHandles when every slot is taken, so callers must test for it before they use the
// number. The search starts above the handles that DOS keeps for standard devices.
int DosFileSystem::FreeSlot() const {
  int slot = kFirstFileHandle;
  while (slot < kMaxHandles && (handles_[slot] != 0 || held_[slot])) ++slot;
  return slot;
}

// Finds the redirected copy of a file, but only once that copy exists; until then Open uses the
// original. Only the folder is located, so the file itself need not be there. Folders inside
// archives have no redirects.
std::optional<fs::path> DosFileSystem::KeptElsewhere(std::string_view path) const {
  ParsedPath parsed;
  if (redirects_.empty() || !Parse(path, parsed).ok() || parsed.components.empty()) {
    return std::nullopt;
  }
  Place folder;
  if (!Locate(parsed, parsed.components.size() - 1, false, folder).ok() || folder.archive) {
    return std::nullopt;
  }
  const auto stored = RedirectOf(folder.host, parsed.components.back());
  if (stored && StatHost(*stored).exists) return stored;
  return std::nullopt;
}

// Creates a file or empties an existing one, and opens it for reading and writing. Only the folder
// must exist beforehand.
DosResult DosFileSystem::Create(std::string_view path) {
  ParsedPath parsed;
  if (!Parse(path, parsed).ok() || parsed.components.empty() || parsed.trailingSeparator) {
    return DosResult::Fail(dos_error::kPathNotFound);
  }
  const std::string& name = parsed.components.back();
  if (!FitsDosName(name) || name.find_first_of("*?") != std::string::npos) {
    return DosResult::Fail(dos_error::kPathNotFound);
  }
  Place folder;
  DosResult result = Locate(parsed, parsed.components.size() - 1, false, folder);
  if (!result.ok()) return result;
  // An archive is a folder to read from only.
  if (folder.archive) return DosResult::Fail(dos_error::kAccessDenied);
  if (!StatHost(folder.host).directory) return DosResult::Fail(dos_error::kPathNotFound);
  fs::path host;
  // The order matters: a redirect comes first, then a file that already has this DOS name, and
  // only then a new host name. Without the middle step, creating the alias of a long-named file
  // would leave a second file beside it.
  if (const auto stored = RedirectOf(folder.host, name)) {
    std::error_code error;
    fs::create_directories(stored->parent_path(), error);
    if (error) return DosResult::Fail(dos_error::kAccessDenied);
    host = *stored;
  } else if (Place existing; LocateAll(path, existing).ok() && !existing.archive) {
    host = existing.host;
  } else {
    host = folder.host / NewHostName(folder.host, name);
  }
  const HostStat st = StatHost(host);
  // Checked before the open, because opening with O_TRUNC would already have emptied the file.
  if (st.exists && (!st.regular || st.readOnly)) return DosResult::Fail(dos_error::kAccessDenied);
  // The sizes and times held for listings are about to be out of date.
  statCache_.stats.clear();
  return OpenHost(host, O_RDWR | O_CREAT | O_TRUNC);
}

DosResult DosFileSystem::OpenHost(const fs::path& host, int flags) {
  const int slot = FreeSlot();
  if (slot == kMaxHandles) return DosResult::Fail(dos_error::kTooManyOpenFiles);
  // The mode is narrowed by the process's umask.
  const int descriptor = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return DosResult::Fail(errno == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied);
  }
  handles_[slot] = descriptor + 1;
  return DosResult::Ok(static_cast<std::uint32_t>(slot));
}

bool DosFileSystem::IsOpen(std::uint16_t handle) const {
  // The range is tested first because the handle comes from the caller and is used as an index.
  return handle >= kFirstFileHandle && handle < kMaxHandles &&
         (handles_[handle] != 0 || held_[handle]);
}

DosResult DosFileSystem::Close(std::uint16_t handle) {
  if (!IsOpen(handle)) return DosResult::Fail(dos_error::kInvalidHandle);
  if (held_[handle]) {
    held_[handle].reset();
    return DosResult::Ok();
  }
  ::close(handles_[handle] - 1);
  handles_[handle] = 0;
  return DosResult::Ok();
}

// Repeats the host read until the count is met or the file ends, since a DOS program may take a
// short count for the end of the file. If an error follows some bytes, those bytes are returned as
// a success.
DosResult DosFileSystem::Read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count) {
  if (!IsOpen(handle)) return DosResult::Fail(dos_error::kInvalidHandle);
  if (held_[handle]) return held_[handle]->Read(buffer, count);
  std::size_t total = 0;
  while (total < count) {
    const ssize_t got = ::read(handles_[handle] - 1, buffer + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return total > 0 ? DosResult::Ok(static_cast<std::uint32_t>(total))
                       : DosResult::Fail(dos_error::kAccessDenied);
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return DosResult::Ok(static_cast<std::uint32_t>(total));
}

DosResult DosFileSystem::Write(std::uint16_t handle, const std::uint8_t* buffer,
                               std::uint16_t count) {
  if (!IsOpen(handle)) return DosResult::Fail(dos_error::kInvalidHandle);
  if (held_[handle]) return DosResult::Fail(dos_error::kAccessDenied);  // opened for reading
  statCache_.stats.clear();
  // A short count is passed on as it is, so the program can see that the disk filled up partway.
  const ssize_t put = ::write(handles_[handle] - 1, buffer, count);
  // DOS tells a full disk by writing fewer bytes than asked.
  if (put < 0 && (errno == ENOSPC || errno == EDQUOT)) return DosResult::Ok(0);
  if (put < 0) return DosResult::Fail(dos_error::kAccessDenied);
  return DosResult::Ok(static_cast<std::uint32_t>(put));
}

DosResult DosFileSystem::Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) {
  if (!IsOpen(handle)) return DosResult::Fail(dos_error::kInvalidHandle);
  if (held_[handle]) return held_[handle]->Seek(origin, offset);
  if (origin > 2) return DosResult::Fail(dos_error::kInvalidFunction);
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  // In a file of 100 bytes, origin 2 with offset -10 gives position 90. A target before the start
  // fails and leaves the position where it was.
  const off_t position = ::lseek(handles_[handle] - 1, offset, whence);
  if (position < 0) return DosResult::Fail(dos_error::kInvalidFunction);
  return DosResult::Ok(static_cast<std::uint32_t>(position));
}

// Collects all matches at once and returns the first; FindNext hands out the rest. Since the list
// lives in `data`, several searches can run side by side, and changes to the folder do not disturb
// one already begun.
DosResult DosFileSystem::FindFirst(std::string_view pattern, std::uint8_t attributes,
                                   DosFindData& data) const {
  data = DosFindData{};
  ParsedPath parsed;
  if (!Parse(pattern, parsed).ok()) return DosResult::Fail(dos_error::kPathNotFound);
  if (parsed.components.empty() || parsed.trailingSeparator) {
    return DosResult::Fail(dos_error::kFileNotFound);
  }
  Place place;
  const DosResult found = Locate(parsed, parsed.components.size() - 1, false, place);
  if (!found.ok()) {
    // The last name is not part of this walk, so whatever fails here concerns the path; only a
    // drive that is not ready keeps its own error.
    return DosResult::Fail(found.error == dos_error::kDriveNotReady ? found.error
                                                                    : dos_error::kPathNotFound);
  }
  const std::string& namePattern = parsed.components.back();
  const bool wildcards = namePattern.find_first_of("*?") != std::string::npos;
  // Hidden, system and directory entries only when asked for; volume labels are not kept.
  const std::uint8_t allowed =
      attributes & (dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kDirectory);
  // An entry is dropped only for a hidden, system or directory bit that was not asked for. With
  // attributes 0 plain files pass, read-only ones too; adding the directory bit brings folders in
  // beside the files, not instead of them.
  auto admit = [&](const std::string& name, std::uint8_t entryAttributes, const HostStat& st) {
    if ((entryAttributes &
         (dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kDirectory) &
         ~allowed) != 0) {
      return;
    }
    if (!MatchesDosPattern(name, namePattern)) return;
    data.pending.push_back(
        DosFindData::Match{name, entryAttributes, st.time, st.date, st.directory ? 0u : st.size});
  };
  const fs::path& directory = place.host;
  // Both go through `admit`, so they appear only when folders are asked for and the pattern fits
  // them. In an archive both carry the archive file's own time.
  if (parsed.components.size() > 1) {  // the root has no "." and ".." entries
    const HostStat st = StatHost(directory);
    admit(".", dos_attribute::kDirectory, st);
    admit("..", dos_attribute::kDirectory, place.archive ? st : StatHost(directory.parent_path()));
  }
  if (place.archive) {
    const ArchiveTree& archive = *place.archive;
    if (!archive.node(place.node).directory) return DosResult::Fail(dos_error::kPathNotFound);
    for (const auto& [dosName, child] : archive.node(place.node).children) {
      const ArchiveTree::Node& node = archive.node(child);
      HostStat st;
      st.directory = node.directory;
      st.size = node.size;
      st.time = node.time;
      st.date = node.date;
      // What an archive holds cannot be changed through DOS.
      st.readOnly = true;
      admit(dosName, AttributesOf(node.name, st), st);
    }
  } else {
    // A folder of thousands of files is listed often (the file selector reads it twice): the
    // name and the type the directory read gave decide first, and only what is admitted is
    // asked for its status.
    std::unordered_set<std::string> directories;
    const std::vector<DosNameEntry> entries = ListHostDirectory(directory, &directories);
    const OpenFolder folder(directory);
    const auto now = std::chrono::steady_clock::now();
    // The cache covers one folder for a short time. Another folder or an old cache empties it, so
    // a second listing soon after the first needs few status calls.
    if (statCache_.directory != directory || now - statCache_.taken > kStatCacheLife) {
      statCache_.directory = directory;
      statCache_.taken = now;
      statCache_.stats.clear();
    }
    HostStat guess;
    for (const DosNameEntry& entry : entries) {
      guess.directory = directories.contains(entry.hostName);
      const std::uint8_t likely = AttributesOf(entry.hostName, guess);
      // Hidden and directory are the bits a name and type can settle. A link or a file named like
      // an archive may turn out otherwise, so `admit` decides again with the real status.
      if ((likely & (dos_attribute::kHidden | dos_attribute::kDirectory) & ~allowed) != 0) continue;
      if (!MatchesDosPattern(entry.dosName, namePattern)) continue;
      auto cached = statCache_.stats.find(entry.hostName);
      if (cached == statCache_.stats.end()) {
        cached = statCache_.stats.emplace(entry.hostName, folder.Stat(entry.hostName)).first;
      }
      // A copy, so that the changes for a presented file below do not get into the cache.
      HostStat st = cached->second;
      // The file may have gone between the folder read and the status call.
      if (!st.exists) continue;
      if (IsPresented(directory, entry.hostName)) {
        // Shows the length of the bytes that Open will hand out, not the length of the file on the
        // host.
        st.size = static_cast<std::uint32_t>(presented_->bytes.size());
        st.readOnly = true;
      }
      admit(entry.dosName, AttributesOf(entry.hostName, st), st);
    }
  }
  if (data.pending.empty()) {
    // A pattern without matches is an ended search, while a plain name without a match is a
    // missing file.
    return DosResult::Fail(wildcards ? dos_error::kNoMoreFiles : dos_error::kFileNotFound);
  }
  // FindNext takes from the back, which is cheap, so the list is turned round to keep the folder's
  // order.
  std::reverse(data.pending.begin(), data.pending.end());
  return FindNext(data);
}

// Needs nothing but `data`, which FindFirst must have filled. Once the list is empty, each further
// call gives "no more files" and leaves the last match in place.
DosResult DosFileSystem::FindNext(DosFindData& data) const {
  if (data.pending.empty()) return DosResult::Fail(dos_error::kNoMoreFiles);
  DosFindData::Match match = std::move(data.pending.back());
  data.pending.pop_back();
  data.name = std::move(match.name);
  data.attributes = match.attributes;
  data.time = match.time;
  data.date = match.date;
  data.size = match.size;
  return DosResult::Ok();
}

}  // namespace pc
