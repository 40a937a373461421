/*
 * Tests an output path by really opening it, which lets the system judge permissions and missing
 * folders.
 */
#include "host/media/output_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

bool CanWrite(const std::filesystem::path& path, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    error = "cannot write " + path.string() + ": it is a folder";
    return false;
  }
  // Must be asked before the open, which creates the file and would hide whether it was there.
  const bool existed = std::filesystem::exists(path, ignored);
  // Without O_TRUNC, an existing file keeps its contents.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (!existed) std::filesystem::remove(path, ignored);
  return true;
}

}  // namespace host
