/*
 * Hands out the parsed tree of an archive from a short list kept in order of use, and reads the
 * archive anew when its size or modification time has changed. A hit moves to the back, so a full
 * list drops its front, the one unused longest.
 */
#include "pc/dos/files/archive_shelf.h"

#include <sys/stat.h>

#include <algorithm>

namespace pc {

std::shared_ptr<const ArchiveTree> ArchiveShelf::Tree(const std::filesystem::path& archive) {
  struct stat st {};
  const bool known = ::stat(archive.c_str(), &st) == 0;
  const auto size = known ? static_cast<std::uintmax_t>(st.st_size) : 0u;
  const std::int64_t modifiedNs =
      known ? static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec : 0;
  auto found = std::find_if(kept_.begin(), kept_.end(),
                            [&](const Kept& kept) { return kept.path == archive; });
  if (found != kept_.end()) {
    Kept kept = std::move(*found);
    // Taken out either way: a hit goes back in last, a stale one is replaced below.
    kept_.erase(found);
    if (kept.size == size && kept.modifiedNs == modifiedNs) {
      kept_.push_back(std::move(kept));
      return kept_.back().tree;
    }
  }
  auto tree = std::make_shared<const ArchiveTree>(
      ReadArchiveCatalog(archive, kLargestModuleBytes, kMostEntries));
  if (kept_.size() == kKept) kept_.erase(kept_.begin());
  kept_.push_back(Kept{archive, size, modifiedNs, tree});
  return tree;
}

}  // namespace pc
