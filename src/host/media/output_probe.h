#pragma once

#include <filesystem>
#include <string>

namespace host {

// Whether `path` can be written, found out before a long run rather than at its end: a file
// that is not there is created and removed again, one that is there is opened for writing and
// left as it was. On failure `error` names the file and the reason.
bool CanWrite(const std::filesystem::path& path, std::string& error);

}  // namespace host
