/*
 * Writes an archive or a compressed file to disk for a test in a single call. The kind selects a
 * container format and, for some kinds, a compression filter; the members then follow in the given
 * order, and closing the writer completes the file. A failure to open the file or to write a
 * member's header is thrown with libarchive's message.
 */
#pragma once

// Archives and compressed files made as a test needs them, with libarchive's writer.

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

struct ArchiveMember {
  std::string name;  // a path in the archive; ending in '/' for a folder
  std::vector<std::uint8_t> bytes;
};

// kGz, kXz and kBz2 hold one file, without a name of their own.
enum class ArchiveKind { kZip, kTar, kTarGz, kSevenZip, kGz, kXz, kBz2 };

inline void WriteArchive(const std::filesystem::path& path, ArchiveKind kind,
                         const std::vector<ArchiveMember>& members) {
  archive* out = archive_write_new();
  switch (kind) {
    case ArchiveKind::kZip:
      archive_write_set_format_zip(out);
      break;
    case ArchiveKind::kTar:
      archive_write_set_format_pax_restricted(out);
      break;
    case ArchiveKind::kTarGz:
      archive_write_set_format_pax_restricted(out);
      archive_write_add_filter_gzip(out);
      break;
    case ArchiveKind::kSevenZip:
      archive_write_set_format_7zip(out);
      break;
    case ArchiveKind::kGz:
      // The raw format stores bare bytes with no header, so the filter's output is the whole file.
      // It accepts one regular file; a folder or a second member fails at the header and throws.
      archive_write_set_format_raw(out);
      archive_write_add_filter_gzip(out);
      break;
    case ArchiveKind::kXz:
      archive_write_set_format_raw(out);
      archive_write_add_filter_xz(out);
      break;
    case ArchiveKind::kBz2:
      archive_write_set_format_raw(out);
      archive_write_add_filter_bzip2(out);
      break;
  }
  if (archive_write_open_filename(out, path.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(out));
  }
  for (const ArchiveMember& member : members) {
    archive_entry* entry = archive_entry_new();
    // The emptiness test comes first because back() on an empty string is undefined.
    const bool folder = !member.name.empty() && member.name.back() == '/';
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, folder ? 0755 : 0644);
    // The size is set before the header is written, as formats such as tar store it there.
    archive_entry_set_size(entry, folder ? 0 : static_cast<la_int64_t>(member.bytes.size()));
    archive_entry_set_mtime(entry, 1'700'000'000, 0);
    if (archive_write_header(out, entry) != ARCHIVE_OK) {
      throw std::runtime_error(archive_error_string(out));
    }
    if (!folder && !member.bytes.empty()) {
      archive_write_data(out, member.bytes.data(), member.bytes.size());
    }
    archive_entry_free(entry);
  }
  // Closing writes what the format keeps for the end, such as a zip's directory.
  archive_write_close(out);
  archive_write_free(out);
}

}  // namespace testing_support
