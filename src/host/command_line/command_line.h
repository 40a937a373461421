#pragma once

#include "host/command_line/invocation.h"

namespace host {

// Takes the command line apart; help, the version and every complaint are written where a
// user sees them (standard output and error) before a kExit.
Invocation TakeCommandLine(int argc, const char* const* argv);

}  // namespace host
