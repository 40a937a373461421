#pragma once

// An archive's files as DOS sees them: folders of 8.3 names below the archive's own folder.
// Paths are taken apart at '/' and '\'; an entry whose path climbs out with ".." is left out,
// so nothing in an archive can name a place outside it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/dos/files/archive_reader.h"

namespace pc {

class ArchiveTree {
 public:
  static constexpr std::size_t kRoot = 0;
  // Folders and files together; an archive naming more is cut there.
  static constexpr std::size_t kMostNodes = 65'536;

  struct Node {
    std::string name;  // as the archive names it
    bool directory = false;
    std::uint32_t size = 0;
    std::uint16_t time = 0;  // DOS packed time and date
    std::uint16_t date = 0;
    std::size_t entry = 0;  // a file's place in the archive
    // A folder's files and folders: DOS name and node, in the order of their own names.
    std::vector<std::pair<std::string, std::size_t>> children;
  };

  ArchiveTree() : nodes_(1, Folder({})) {}
  explicit ArchiveTree(const ArchiveCatalog& catalog);

  const Node& node(std::size_t index) const { return nodes_[index]; }
  // Why the archive could not be read whole, or what was left out of it; empty when nothing.
  const std::string& problem() const { return problem_; }
  std::size_t FileCount() const;

  // The child of `folder` (its DOS name and node) by its DOS name, or by its own name without
  // regard to case; null when there is none.
  const std::pair<std::string, std::size_t>* Child(std::size_t folder, std::string_view name) const;

 private:
  static Node Folder(std::string name) {
    Node folder;
    folder.name = std::move(name);
    folder.directory = true;
    return folder;
  }

  std::vector<Node> nodes_;
  std::string problem_;
};

}  // namespace pc
