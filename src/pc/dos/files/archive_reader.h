#pragma once

// Archives and compressed files read with libarchive: the list of what an archive holds, and
// the bytes of one of its files. Nothing is unpacked to disk, and no file is held larger than
// the caller's limit, however large the archive says it is or its data turns out to be.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The largest module the MOD format allows: a 1,084-byte header, 255 patterns of 1,024 bytes and
// 31 samples of 65,534 bytes. The program never reads more of a file, so no file taken out of an
// archive or decrunched is held larger.
inline constexpr std::size_t kLargestModuleBytes = 2'293'758;

// A host file shown as a folder, by its name's ending: .zip (.mdz), .lha (.lzh), .7z, .tar, and
// the compressed files .gz (.tgz), .xz (.txz), .bz2 (.tbz, .tbz2), which hold one file or a tar.
bool IsArchiveName(std::string_view hostName);

struct ArchiveEntry {
  std::size_t index = 0;  // the entry's place in the archive, as ExtractArchiveEntry counts
  std::string path;       // as the archive names it
  bool directory = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;  // 0 when the archive does not say
};

struct ArchiveCatalog {
  std::vector<ArchiveEntry> entries;  // in the archive's order
  std::string problem;                // why the listing ended early, or found nothing
};

// What `archive` holds: files and folders (links and devices are left out), at most
// `mostEntries` of them. A compressed file holding one file lists it under the archive's own
// name without its ending ("song.mod.gz" holds "song.mod"), its size found by reading it (at
// most `limit` + 1 bytes).
ArchiveCatalog ReadArchiveCatalog(const std::filesystem::path& archive, std::size_t limit,
                                  std::size_t mostEntries);

struct ArchiveExtract {
  std::vector<std::uint8_t> bytes;  // what was read before any problem
  std::size_t readable = 0;         // how many of them can be trusted
  std::string problem;              // empty when the file is whole
  bool refused = false;             // nothing of it could be had (too large, not found)
};

// The bytes of entry `index`, refused when it is larger than `limit`. Damage met on the way is
// the problem: data cut short or wrong leaves the bytes before it readable, a wrong checksum
// found at the end none.
ArchiveExtract ExtractArchiveEntry(const std::filesystem::path& archive, std::size_t index,
                                   std::size_t limit);

}  // namespace pc
