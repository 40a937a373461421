#pragma once

// What the file targets share: a folder of their own for the inputs, and a DOS file read to its
// end as the loader reads it.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "pc/dos/files/dos_file_system.h"

inline const std::filesystem::path& FuzzFolder() {
  static const std::filesystem::path folder = [] {
    char name[] = "/tmp/ondascope-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) abort();
    return std::filesystem::path(name);
  }();
  return folder;
}

// Opened for reading, read to its end (or its damage), its size sought, closed, and asked what
// is wrong with it.
inline void ReadThrough(pc::DosFileSystem& files, const std::string& path) {
  const pc::DosResult opened = files.Open(path, 0);
  if (opened.ok()) {
    const auto handle = static_cast<std::uint16_t>(opened.value);
    std::uint8_t chunk[8192];
    while (true) {
      const pc::DosResult got = files.Read(handle, chunk, sizeof chunk);
      if (!got.ok() || got.value < sizeof chunk) break;
    }
    files.Seek(handle, 2, 0);
    files.Close(handle);
  }
  files.ProblemWith(path);
}
