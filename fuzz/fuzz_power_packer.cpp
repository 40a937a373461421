// A PowerPacker file of any bytes ("PP20" put in front when they lack it): decrunched with a
// limit the input's first byte chooses, then opened and read through the machine's DOS, which
// holds it decrunched, as the loader reads a crunched module.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz_dos.h"
#include "pc/dos/files/archive_reader.h"
#include "pc/dos/files/dos_file_system.h"
#include "pc/dos/files/power_packer.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (!pc::IsPowerPacked(file)) file.insert(file.begin(), {'P', 'P', '2', '0'});
  const std::size_t limit = size > 0 && data[0] < 0x80 ? data[0] * 1024u : pc::kLargestModuleBytes;
  pc::DecrunchPowerPacker(file, limit);

  {
    std::ofstream out(FuzzFolder() / "MOD.PP", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  pc::DosFileSystem files;
  files.MapDrive(2, FuzzFolder());
  ReadThrough(files, "C:\\MOD.PP");
  return 0;
}
