#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "pc/dos/files/archive_tree.h"

namespace pc {

// The archives DOS looked into lately, each kept while its file stays the same: the file
// selector reads a folder twice at once, and every path into an archive passes its folder.
class ArchiveShelf {
 public:
  static constexpr std::size_t kKept = 4;
  // Entries of one archive; an archive that lists more is cut there.
  static constexpr std::size_t kMostEntries = ArchiveTree::kMostNodes;

  // Never null: an archive that cannot be read is an empty folder with its problem.
  std::shared_ptr<const ArchiveTree> Tree(const std::filesystem::path& archive);

 private:
  struct Kept {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    std::shared_ptr<const ArchiveTree> tree;
  };
  std::vector<Kept> kept_;  // the latest used last
};

}  // namespace pc
