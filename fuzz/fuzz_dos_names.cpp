// The DOS side of host names. The input is lines: "N name" creates a host file (or, ending in
// '/', a folder) in a fresh folder mapped as drive C:; "P mask" searches it with find first/next
// from the current directory; "D path" is a DOS path given to the path services and opened;
// "H path" is a host path (relative to the folder) turned into a DOS one, as the command line's
// file arguments are. Every name line also goes into a pure name mapping with a binding and
// kept aliases, and every mask is matched against every DOS name found and mapped.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/files/dos_file_system.h"
#include "pc/dos/files/dos_names.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
  static const fs::path root = [] {
    char name[] = "/tmp/ondascope-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return fs::path(name) / "C";
  }();
  return root;
}

// A name the host can hold: no slash or NUL inside, not "." or "..", within the host's limit.
bool HostCanHold(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = Root();
  std::error_code error;
  fs::remove_all(root, error);
  fs::create_directories(root / "SUB", error);

  std::vector<std::string> names;
  std::vector<std::string> masks;
  std::vector<std::string> dosPaths;
  std::vector<std::string> hostPaths;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (begin < input.size()) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(begin, end - begin);
    begin = end + 1;
    if (line.size() < 2 || line[1] != ' ') continue;
    const std::string value(line.substr(2));
    switch (line[0]) {
      case 'N':
        if (names.size() < 64) names.push_back(value);
        break;
      case 'P':
        if (masks.size() < 8) masks.push_back(value);
        break;
      case 'D':
        if (dosPaths.size() < 8) dosPaths.push_back(value);
        break;
      case 'H':
        if (hostPaths.size() < 8) hostPaths.push_back(value);
        break;
      default:
        break;
    }
  }

  for (const std::string& name : names) {
    const bool folder = name.size() > 1 && name.back() == '/';
    const std::string bare = folder ? name.substr(0, name.size() - 1) : name;
    if (!HostCanHold(bare)) continue;
    if (folder) {
      fs::create_directory(root / bare, error);
    } else {
      const int fd = open((root / bare).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd >= 0) close(fd);
    }
  }

  std::map<std::string, std::string> kept;
  if (!names.empty()) kept[names.front()] = "KEPT~1.MOD";
  const auto mapped =
      pc::MapDirectoryNames(names, {pc::NameBinding{"ondascope", "ONDASCOP", "EXE"}}, kept);

  pc::DosFileSystem files;
  files.MapDrive(2, root);
  files.AddNameBinding(root, pc::NameBinding{"ondascope", "ONDASCOP", "EXE"});
  files.SetCurrentFromHost(root);
  for (const std::string& path : dosPaths) {
    std::string out;
    files.FullPath(path, out);
    fs::path host;
    files.HostPathOf(path, host);
    const pc::DosResult opened = files.Open(path, 0);
    if (opened.ok()) files.Close(static_cast<std::uint16_t>(opened.value));
    files.ChangeDirectory(path);
  }
  for (const std::string& mask : masks) {
    pc::DosFindData found{};
    for (pc::DosResult result = files.FindFirst(mask, 0x16, found); result.ok();
         result = files.FindNext(found)) {
      pc::MatchesDosPattern(found.name, mask);
    }
    for (const auto& entry : mapped) pc::MatchesDosPattern(entry.dosName, mask);
  }
  for (const std::string& path : hostPaths) files.DosPathOf(root / path);
  return 0;
}
