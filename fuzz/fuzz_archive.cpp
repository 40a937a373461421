// An archive of any bytes, as the machine's DOS shows it: the file is named after the kind its
// first bytes announce (zip, lha, 7z, gzip, xz, bzip2, else tar), every folder in it is searched
// and every file in it opened and read to its end, as the file selector and the loader do.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_dos.h"
#include "pc/dos/files/dos_file_system.h"

namespace fs = std::filesystem;

namespace {

std::string NameFor(std::string_view bytes) {
  if (bytes.starts_with("PK")) return "A.ZIP";
  if (bytes.starts_with("\x1F\x8B")) return "A.GZ";
  if (bytes.starts_with("\xFD"
                        "7zXZ"))
    return "A.XZ";
  if (bytes.starts_with("BZh")) return "A.BZ2";
  if (bytes.starts_with("7z")) return "A.7Z";
  if (bytes.size() > 4 && bytes.substr(2, 3) == "-lh") return "A.LHA";
  return "A.TAR";
}

void Walk(pc::DosFileSystem& files, const std::string& folder, int depth) {
  pc::DosFindData found;
  for (pc::DosResult result = files.FindFirst(folder + "\\*.*", 0x16, found); result.ok();
       result = files.FindNext(found)) {
    if (found.name == "." || found.name == "..") continue;
    const std::string path = folder + "\\" + found.name;
    if ((found.attributes & 0x10) != 0) {
      if (depth < 4) Walk(files, path, depth + 1);
      continue;
    }
    ReadThrough(files, path);
  }
  files.ProblemWith(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = NameFor(bytes);
  {
    std::ofstream file(FuzzFolder() / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  pc::DosFileSystem files;
  files.MapDrive(2, FuzzFolder());
  files.SetCurrentFromHost(FuzzFolder());
  Walk(files, "C:\\" + name, 0);
  std::error_code error;
  fs::remove(FuzzFolder() / name, error);
  return 0;
}
