#pragma once

#include <string>

namespace host {

// Loads FFmpeg's libraries on first use; false and why when they cannot be loaded.
bool FfmpegAvailable(std::string& error);

}  // namespace host
