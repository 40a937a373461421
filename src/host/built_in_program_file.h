#pragma once

#include <cstdint>
#include <span>

namespace host {

// The program file as the machine's DOS shows it (ONDASCOP.EXE): a stand-in for the program's
// image, then the help pages, the picture and the eight-byte trailer that locates them. The
// executable carries it in a section of its own, which strip leaves alone; the build generates
// its definition for the program alone (the tests read a file of the same bytes).
std::span<const std::uint8_t> BuiltInProgramFile();

}  // namespace host
