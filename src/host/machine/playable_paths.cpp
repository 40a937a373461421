/*
 * Expands host paths into the DOS paths handed to the program. PlayableDosPaths does the work for
 * both command line and dropped files; its two callers differ only in what they do with a path
 * that gives no result. Candidates are gathered as pairs of sort key and DOS path, sorted by key,
 * and then stripped of their keys. The keys are lower-case host or archive names, so the order
 * does not depend on how DOS names were shortened.
 */
#include "host/machine/playable_paths.h"

#include <algorithm>
#include <utility>

#include "pc/dos/files/archive_reader.h"

namespace host {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass through
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Names in the order a person reads a listing: without regard to case first.
struct Named {
  std::string key;
  std::string dosPath;
  bool operator<(const Named& other) const { return key < other.key; }
};

void Sort(std::vector<Named>& files) {
  // Stable, so names that differ only in case keep the order in which they were found.
  std::stable_sort(files.begin(), files.end());
}

// Every file below `folder` of an archive, its key the path in the archive.
void CollectArchiveFiles(const pc::ArchiveTree& tree, std::size_t folder,
                         const std::string& dosFolder, const std::string& keyFolder,
                         std::vector<Named>& out) {
  for (const auto& [dosName, child] : tree.node(folder).children) {
    const pc::ArchiveTree::Node& node = tree.node(child);
    const std::string dosPath = dosFolder + "\\" + dosName;
    const std::string key = keyFolder + Lower(node.name);
    if (node.directory) {
      // Descends depth first, extending both paths: a file "Intro.mod" in folder "Songs" gets the
      // key "songs/intro.mod".
      CollectArchiveFiles(tree, child, dosPath, key + "/", out);
    } else {
      out.push_back(Named{key, dosPath});
    }
  }
}

// The modules of an archive; with `anyFile`, every file when none is named as a module.
std::vector<Named> ArchiveModules(const pc::DosFileSystem& files, const fs::path& archive,
                                  const std::string& dosPath, bool anyFile) {
  std::vector<Named> all;
  CollectArchiveFiles(*files.ArchiveAt(archive), pc::ArchiveTree::kRoot, dosPath, {}, all);
  std::vector<Named> modules;
  for (const Named& file : all) {
    const std::size_t slash = file.key.rfind('/');
    // The test looks at the last part of the key alone, so "songs/mod.intro" counts as a module
    // through its prefix.
    if (IsModuleName(file.key.substr(slash == std::string::npos ? 0 : slash + 1))) {
      modules.push_back(file);
    }
  }
  // Reached only when no name matched; an archive without files still yields an empty list, which
  // the caller handles.
  if (modules.empty() && anyFile) modules = std::move(all);
  Sort(modules);
  return modules;
}

bool IsArchiveFile(const fs::path& path) {
  std::error_code error;
  // The name alone is not enough: a folder called like an archive must be treated as a folder.
  return pc::IsArchiveName(path.filename().string()) && fs::is_regular_file(path, error);
}

}  // namespace

bool IsModuleName(std::string_view name) {
  const std::string lower = Lower(name);
  // The length check rejects a bare ".mod" or "mod.", which has no title beside the marker.
  return (lower.size() > 4 && lower.ends_with(".mod")) ||
         (lower.size() > 4 && lower.starts_with("mod."));
}

std::vector<std::string> PlayableDosPaths(const pc::DosFileSystem& files,
                                          const fs::path& hostPath) {
  const auto dosPath = files.DosPathOf(hostPath);
  if (!dosPath) return {};
  std::error_code error;
  std::vector<Named> found;
  if (fs::is_directory(hostPath, error)) {
    // A read error ends the walk quietly, and whatever was found up to then is still used.
    for (fs::directory_iterator it(hostPath, error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (IsArchiveFile(it->path())) {
        const auto archiveDos = files.DosPathOf(it->path());
        if (!archiveDos) continue;
        // Passes false, so an archive without modules adds nothing to the folder's list instead of
        // all its files.
        for (Named& inside : ArchiveModules(files, it->path(), *archiveDos, false)) {
          // The archive's name leads the key, so its modules stay together at the archive's place
          // in the folder's order.
          found.push_back(Named{Lower(name) + "/" + inside.key, std::move(inside.dosPath)});
        }
      } else if (IsModuleName(name) && it->is_regular_file(error)) {
        if (const auto fileDos = files.DosPathOf(it->path())) {
          found.push_back(Named{Lower(name), *fileDos});
        }
      }
    }
    if (found.empty()) return {*dosPath};
  } else if (IsArchiveFile(hostPath)) {
    found = ArchiveModules(files, hostPath, *dosPath, true);
    if (found.empty()) return {*dosPath};
  } else {
    return {*dosPath};
  }
  // Needed for folders, whose entries arrive in no particular order; an archive's list is already
  // sorted and stays as it is.
  Sort(found);
  std::vector<std::string> paths;
  for (Named& file : found) paths.push_back(std::move(file.dosPath));
  return paths;
}

std::vector<std::string> ProgramArguments(const pc::DosFileSystem& files,
                                          const std::vector<std::string>& typed) {
  std::vector<std::string> arguments;
  for (const std::string& argument : typed) {
    std::vector<std::string> paths = PlayableDosPaths(files, argument);
    // Keeps an argument that gave no path in its place, so the program receives at least one
    // argument for each one typed.
    if (paths.empty()) paths.push_back(argument);
    arguments.insert(arguments.end(), paths.begin(), paths.end());
  }
  return arguments;
}

std::vector<std::string> DroppedDosPaths(const pc::DosFileSystem& files,
                                         const std::vector<fs::path>& hostPaths) {
  std::vector<std::string> paths;
  for (const fs::path& hostPath : hostPaths) {
    std::vector<std::string> more = PlayableDosPaths(files, hostPath);
    // An empty result adds nothing, which is how paths on no drive drop out.
    paths.insert(paths.end(), more.begin(), more.end());
  }
  return paths;
}

}  // namespace host
