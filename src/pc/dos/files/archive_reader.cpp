/*
 * Lists what an archive holds and reads single entries out of it, choosing the format by the
 * ending of the file's name. Both public readers open the archive afresh through OpenArchive and
 * walk its headers from the start with Reader, so an entry is known by its place in that walk and
 * no state is kept between calls. Failures travel as text in a problem string, where empty means
 * that nothing went wrong. Data is read to one byte past the caller's limit at most, which is
 * enough to tell that a file is too large. Gzip files get a second pass through zlib.
 */
#include "pc/dos/files/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

namespace pc {

namespace fs = std::filesystem;

namespace {

enum class Family { kNone, kZip, kLha, kSevenZip, kTar, kCompressed };

struct Ending {
  std::string_view text;
  Family family;
};
// The endings must be in lower case, since EndsWith lowers only the name's letters.
constexpr Ending kEndings[] = {
    {".zip", Family::kZip},        {".mdz", Family::kZip},        {".lha", Family::kLha},
    {".lzh", Family::kLha},        {".7z", Family::kSevenZip},    {".tar", Family::kTar},
    {".gz", Family::kCompressed},  {".tgz", Family::kCompressed}, {".xz", Family::kCompressed},
    {".txz", Family::kCompressed}, {".bz2", Family::kCompressed}, {".tbz", Family::kCompressed},
    {".tbz2", Family::kCompressed}};

constexpr std::size_t kBlockBytes = 16384;
constexpr std::size_t kChunkBytes = 65536;

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EndsWith(std::string_view name, std::string_view ending) {
  // A name that is nothing but an ending, such as ".zip", does not count, so cutting the ending
  // off always leaves something.
  if (name.size() <= ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  return std::equal(tail.begin(), tail.end(), ending.begin(),
                    [](char a, char b) { return Lower(a) == b; });
}

const Ending* EndingOf(std::string_view hostName) {
  for (const Ending& ending : kEndings) {
    if (EndsWith(hostName, ending.text)) return &ending;
  }
  return nullptr;
}

// `size` says how large the file is ("3000000 bytes").
std::string TooLarge(const std::string& size, std::size_t limit) {
  return size + ", larger than the largest module (" + std::to_string(limit) +
         " bytes): it is not read";
}

// One pass through an archive, as libarchive reads it, with only the formats its name promises:
// a file named .zip is never taken for something else.
class Reader {
 public:
  Reader(const fs::path& path, Family family) : archive_(archive_read_new()) {
    switch (family) {
      case Family::kZip:
        archive_read_support_format_zip(archive_);
        break;
      case Family::kLha:
        archive_read_support_format_lha(archive_);
        break;
      case Family::kSevenZip:
        archive_read_support_format_7zip(archive_);
        break;
      case Family::kTar:
        archive_read_support_format_tar(archive_);
        break;
      case Family::kCompressed:
        // The filters undo the compression, then tar and raw compete for the result. Raw takes
        // data that no other format claims, so a packed tar is listed as an archive and anything
        // else as one file.
        archive_read_support_filter_gzip(archive_);
        archive_read_support_filter_bzip2(archive_);
        archive_read_support_filter_xz(archive_);
        archive_read_support_format_tar(archive_);
        archive_read_support_format_raw(archive_);
        break;
      case Family::kNone:
        break;
    }
    // On failure the handle stays alive, because Damage still has to read the error text from it.
    opened_ = archive_read_open_filename(archive_, path.c_str(), kBlockBytes) == ARCHIVE_OK;
  }
  ~Reader() { archive_read_free(archive_); }
  // A copy would free the same handle twice.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool opened() const { return opened_; }
  archive* handle() { return archive_; }
  std::string Damage() {
    const char* text = archive_error_string(archive_);
    return std::string("a damaged or unreadable archive: ") +
           (text != nullptr ? text : "it cannot be read");
  }
  // A single compressed file rather than an archive of several.
  bool Raw() { return archive_format(archive_) == ARCHIVE_FORMAT_RAW; }
  // Read as raw without any decompression: not what its name says.
  bool Uncompressed() { return archive_filter_count(archive_) <= 1; }
  // Filter 0 is the one nearest the data, and libarchive counts its own pass-through as the last.
  // A plain .gz therefore has two filters, and a file that was not compressed has one.
  bool Gzip() { return archive_filter_code(archive_, 0) == ARCHIVE_FILTER_GZIP; }

  // The next entry's header: false at the end or on damage (then `problem` says which).
  bool Next(archive_entry*& entry, std::string& problem) {
    const int got = archive_read_next_header(archive_, &entry);
    if (got == ARCHIVE_EOF) return false;
    // libarchive's codes fall as trouble grows. A warning still comes with a usable header, so
    // only what is worse ends the walk.
    if (got < ARCHIVE_WARN) {
      problem = Damage();
      return false;
    }
    return true;
  }

  // The current entry's data, at most `limit` + 1 bytes; false on damage.
  bool ReadData(std::size_t limit, std::vector<std::uint8_t>& out, std::string& problem) {
    std::array<std::uint8_t, kChunkBytes> chunk;
    // Appends to out, which callers pass empty. With a limit of 100 and a first chunk of 65536
    // bytes, room is 101: the loop ends with 101 bytes, and the caller sees from the size that the
    // limit was passed. On damage the earlier chunks stay in out.
    while (out.size() <= limit) {
      const la_ssize_t got = archive_read_data(archive_, chunk.data(), chunk.size());
      if (got == 0) return true;
      if (got < 0) {
        problem = Damage();
        return false;
      }
      const std::size_t room = limit + 1 - out.size();
      out.insert(out.end(), chunk.begin(), chunk.begin() + std::min<std::size_t>(got, room));
    }
    return true;
  }

 private:
  archive* archive_;
  bool opened_ = false;
};

// The archive opened with the formats its name promises; null, and `problem` says why, when
// it cannot be.
std::unique_ptr<Reader> OpenArchive(const fs::path& path, std::string& problem) {
  const Ending* ending = EndingOf(path.filename().string());
  if (ending == nullptr) {
    problem = "not an archive";
    return nullptr;
  }
  auto reader = std::make_unique<Reader>(path, ending->family);
  if (!reader->opened()) {
    problem = reader->Damage();
    return nullptr;
  }
  return reader;
}

// libarchive reads past a gzip member's checksum without comparing it; zlib compares it, for
// every member of the file.
std::string GzipDamage(const fs::path& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "the file cannot be read again";
  z_stream stream{};
  // 15 asks for the largest window, and the added 16 makes zlib accept a gzip wrapper only and
  // compare its checksum.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return "no memory to check the file";
  std::array<unsigned char, kChunkBytes> in;
  std::array<unsigned char, kChunkBytes> out;
  std::size_t produced = 0;
  int status = Z_OK;
  std::string damage;
  while (damage.empty()) {
    // Refilled only once used up, because a chunk can hold the end of one member and the start of
    // the next.
    if (stream.avail_in == 0) {
      file.read(reinterpret_cast<char*>(in.data()), in.size());
      stream.next_in = in.data();
      stream.avail_in = static_cast<uInt>(file.gcount());
      if (stream.avail_in == 0) {
        // Running out of input is right only just after a member's end; anywhere else the file was
        // cut.
        if (status != Z_STREAM_END) damage = "a damaged gzip file: cut short";
        break;
      }
    }
    if (status == Z_STREAM_END) inflateReset(&stream);  // the next member
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // The unpacked bytes themselves are dropped and only counted, over all members together, so
    // that a small file that unpacks to a huge one stops early.
    produced += out.size() - stream.avail_out;
    if (status != Z_OK && status != Z_STREAM_END) {
      damage = std::string("a damaged gzip file: ") +
               (stream.msg != nullptr ? stream.msg : "its data is wrong");
    } else if (produced > limit) {
      break;  // the size check refuses it
    }
  }
  inflateEnd(&stream);
  return damage;
}

// The name a compressed file's one file goes by: its own without the compression's ending.
std::string InnerName(const fs::path& archive) {
  const std::string name = archive.filename().string();
  const Ending* ending = EndingOf(name);
  const std::string inner =
      ending != nullptr ? name.substr(0, name.size() - ending->text.size()) : name;
  return inner.empty() ? "data" : inner;
}

}  // namespace

bool IsArchiveName(std::string_view hostName) {
  return EndingOf(hostName) != nullptr;
}

ArchiveCatalog ReadArchiveCatalog(const fs::path& path, std::size_t limit,
                                  std::size_t mostEntries) {
  ArchiveCatalog catalog;
  const std::unique_ptr<Reader> opened = OpenArchive(path, catalog.problem);
  if (!opened) return catalog;
  Reader& reader = *opened;
  archive_entry* header = nullptr;
  // The index counts every header, also those skipped below. With a file, a link and a file, the
  // listed entries have 0 and 2, which is how ExtractArchiveEntry counts them.
  for (std::size_t index = 0; reader.Next(header, catalog.problem); ++index) {
    // Tested only after another header has been read, so an archive with exactly mostEntries files
    // and nothing more is listed without a problem.
    if (catalog.entries.size() == mostEntries) {
      catalog.problem =
          "more than " + std::to_string(mostEntries) + " entries: the rest are left out";
      break;
    }
    ArchiveEntry entry;
    entry.index = index;
    entry.modified = archive_entry_mtime_is_set(header) != 0 ? archive_entry_mtime(header) : 0;
    if (reader.Raw()) {
      if (reader.Uncompressed()) {
        catalog.problem = "not compressed as its name says";
        break;
      }
      entry.path = InnerName(path);
      std::vector<std::uint8_t> data;
      std::string damage;
      // Damage is not reported in the listing: the file is still listed, with the size read so
      // far, and extracting it gives the reason.
      reader.ReadData(limit, data, damage);
      entry.size = data.size();
      catalog.entries.push_back(std::move(entry));
      break;  // a compressed file holds one
    }
    const auto type = archive_entry_filetype(header);
    if (type != AE_IFREG && type != AE_IFDIR) continue;
    const char* name = archive_entry_pathname(header);
    // The first call gives null when the name cannot be put into the current locale, so the UTF-8
    // form is tried before the entry is given up.
    if (name == nullptr) name = archive_entry_pathname_utf8(header);
    if (name == nullptr) continue;
    entry.path = name;
    entry.directory = type == AE_IFDIR;
    if (!entry.directory && archive_entry_size_is_set(header) != 0) {
      // A negative size becomes 0 first, as the cast would turn it into a huge number.
      entry.size = static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)));
    }
    catalog.entries.push_back(std::move(entry));
  }
  return catalog;
}

ArchiveExtract ExtractArchiveEntry(const fs::path& path, std::size_t index, std::size_t limit) {
  ArchiveExtract result;
  // Holds until the bytes have been accepted, so each early return below is a refusal.
  result.refused = true;
  const std::unique_ptr<Reader> opened = OpenArchive(path, result.problem);
  if (!opened) return result;
  Reader& reader = *opened;
  archive_entry* header = nullptr;
  for (std::size_t at = 0; at <= index; ++at) {
    if (!reader.Next(header, result.problem)) {
      // Next leaves the problem empty at a plain end, which here means that the archive has fewer
      // entries than the index asks for.
      if (result.problem.empty()) result.problem = "the archive changed: the file is gone";
      return result;
    }
  }
  const bool sizeKnown = !reader.Raw() && archive_entry_size_is_set(header) != 0;
  const auto declared =
      static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)));
  // Refuses by the declared size before unpacking anything. The test after ReadData catches sizes
  // that were unknown or understated.
  if (sizeKnown && declared > limit) {
    result.problem = TooLarge(std::to_string(declared) + " bytes", limit);
    return result;
  }
  const bool whole = reader.ReadData(limit, result.bytes, result.problem);
  if (result.bytes.size() > limit) {
    result.problem = TooLarge("more than " + std::to_string(limit) + " bytes once unpacked", limit);
    result.bytes.clear();
    return result;
  }
  result.refused = false;
  result.readable = result.bytes.size();
  // Only for data that arrived whole, since otherwise the problem already holds the reason.
  if (whole && reader.Raw() && reader.Gzip()) result.problem = GzipDamage(path, limit);
  // A checksum found wrong once all the data had arrived leaves no byte to trust.
  const bool allArrived = whole || (sizeKnown && result.bytes.size() >= declared);
  // If 300 of 1000 declared bytes came before the damage, those 300 stay readable. If all 1000
  // came and the checksum then failed, the fault could be in any of them and the count drops to 0.
  if (!result.problem.empty() && allArrived) result.readable = 0;
  return result;
}

}  // namespace pc
