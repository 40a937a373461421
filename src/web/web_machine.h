#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace web {

// The page's in-memory folder that the machine's DOS shows as drive C:. The program file lies
// in it as ONDASCOP.EXE (with its configuration file beside it), and so do the demo song and
// the modules the user gives the page.
inline constexpr char kDosFolder[] = "/dos";

// A machine as the program expects to find it, as the command line's: drives A: and B: without
// disks, C: the page's folder and current, the program file and its arguments (host paths in
// that folder, as a shell expands them).
std::unique_ptr<pc::Machine> MakeWebMachine(const std::vector<std::string>& fileArguments);

}  // namespace web
