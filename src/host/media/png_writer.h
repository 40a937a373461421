#pragma once

#include <filesystem>
#include <string>

#include "pc/machine.h"
#include "pc/video/vga_render.h"

namespace host {

// Writes an RGB picture as an 8-bit RGB PNG; false (with `error` filled) when it cannot.
bool WritePng(const std::filesystem::path& path, const pc::RgbImage& image, std::string* error);

// What the machine's card shows now.
bool SaveScreenPng(pc::Machine& machine, const std::filesystem::path& path, std::string* error);
// The whole 640 × 810 virtual screen in the planes, whatever part of it is shown.
bool SaveVirtualScreenPng(pc::Machine& machine, const std::filesystem::path& path,
                          std::string* error);

}  // namespace host
