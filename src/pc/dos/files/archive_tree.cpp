/*
 * Builds a tree of folders and files from an archive's flat list of paths, then gives every folder
 * its DOS names once its full set of names is known. Nodes refer to each other by index, so the
 * node list may grow while it is built. An entry that cannot be placed is dropped with a note in
 * the problem text, and the rest still goes in.
 */
#include "pc/dos/files/archive_tree.h"

#include <algorithm>
#include <map>

#include "pc/dos/files/dos_names.h"

namespace pc {

namespace {

constexpr std::size_t kDeepestFolders = 32;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The path's parts; false when one of them climbs out with "..".
bool SplitPath(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return true;
}

void Note(std::string& problem, const std::string& text) {
  // A text already noted is not added again, so a thousand such entries leave one note.
  if (problem.find(text) != std::string::npos) return;
  if (!problem.empty()) problem += "; ";
  problem += text;
}

}  // namespace

ArchiveTree::ArchiveTree(const ArchiveCatalog& catalog) : ArchiveTree() {
  problem_ = catalog.problem;
  // One map for each node, at the node's own index, from a child's archive name to its index; the
  // first is for the root that the delegated constructor made.
  std::vector<std::map<std::string, std::size_t>> named(1);
  std::vector<std::string> parts;
  for (const ArchiveEntry& entry : catalog.entries) {
    if (!SplitPath(entry.path, parts)) {
      Note(problem_, "a path that leads out of the archive (\"..\") is left out");
      continue;
    }
    if (parts.empty()) continue;
    if (parts.size() > kDeepestFolders) {
      Note(problem_,
           "a path deeper than " + std::to_string(kDeepestFolders) + " folders is left out");
      continue;
    }
    std::size_t folder = kRoot;
    bool placed = true;
    // For "a/b/c.mod" the parts a and b must be folders, and only c.mod takes its kind from the
    // entry.
    for (std::size_t i = 0; i < parts.size() && placed; ++i) {
      const bool last = i + 1 == parts.size();
      const bool directory = !last || entry.directory;
      auto found = named[folder].find(parts[i]);
      if (found == named[folder].end()) {
        if (nodes_.size() == kMostNodes) {
          Note(problem_, "more than " + std::to_string(kMostNodes) +
                             " files and folders: the rest are left out");
          placed = false;
          break;
        }
        const std::size_t index = nodes_.size();
        Node added = Folder(parts[i]);
        added.directory = directory;
        nodes_.push_back(std::move(added));
        named.emplace_back();
        // Looked up afresh, because growing `named` may have moved its maps.
        found = named[folder].emplace(parts[i], index).first;
      }
      Node& node = nodes_[found->second];
      // Once "a" is a file, a later "a/b" needs it as a folder and is dropped, and the other way
      // round.
      if (node.directory != directory) {
        Note(problem_, "a file and a folder of the same name: the later one is left out");
        placed = false;
        break;
      }
      folder = found->second;
    }
    if (!placed) continue;
    Node& node = nodes_[folder];
    // An entry named twice (a tar appended to) is the later one.
    node.entry = entry.index;
    node.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.size, 0xFFFFFFFFu));
    if (entry.modified != 0) {
      const DosStamp stamp = DosStampOf(entry.modified);
      node.date = stamp.date;
      node.time = stamp.time;
    }
  }
  for (std::size_t folder = 0; folder < nodes_.size(); ++folder) {
    if (named[folder].empty()) continue;
    std::vector<std::string> names;
    for (const auto& [name, index] : named[folder]) names.push_back(name);
    for (DosNameEntry& mapped : MapDirectoryNames(std::move(names))) {
      nodes_[folder].children.emplace_back(std::move(mapped.dosName),
                                           named[folder].at(mapped.hostName));
    }
  }
}

std::size_t ArchiveTree::FileCount() const {
  return static_cast<std::size_t>(
      std::count_if(nodes_.begin(), nodes_.end(), [](const Node& n) { return !n.directory; }));
}

const std::pair<std::string, std::size_t>* ArchiveTree::Child(std::size_t folder,
                                                              std::string_view name) const {
  const auto& children = nodes_[folder].children;
  for (const auto& child : children) {
    if (child.first == name) return &child;
  }
  // Tried only after all DOS names, so an exact DOS name wins over another child's long name.
  // `name` must already be in upper case, since only the node's name is raised here.
  for (const auto& child : children) {
    if (ToUpperAscii(nodes_[child.second].name) == name) return &child;
  }
  return nullptr;
}

}  // namespace pc
