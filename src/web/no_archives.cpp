// The browser build reads no archives: libarchive and zlib are not part of the toolchain it is
// built with. Archives show as plain files, and loading one says it is no module.
#include "pc/dos/files/archive_reader.h"

namespace pc {

bool IsArchiveName(std::string_view) {
  return false;
}

ArchiveCatalog ReadArchiveCatalog(const std::filesystem::path&, std::size_t, std::size_t) {
  return ArchiveCatalog{{}, "archives are not read in the browser"};
}

ArchiveExtract ExtractArchiveEntry(const std::filesystem::path&, std::size_t, std::size_t) {
  ArchiveExtract extract;
  extract.problem = "archives are not read in the browser";
  extract.refused = true;
  return extract;
}

}  // namespace pc
