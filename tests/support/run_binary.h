#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {

struct ProcessOutput {
  int exitCode = -1;
  std::string text;  // standard output
};

// Runs a shell command and collects its standard output and exit code.
inline ProcessOutput RunCommand(const std::string& command) {
  ProcessOutput result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.text.append(buffer, got);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs the built `ondascope` with the arguments (shell syntax) and collects its output.
inline ProcessOutput RunOndascope(const std::string& arguments, bool keepStderr = false) {
  return RunCommand(std::string(ONDASCOPE_BINARY) + " " + arguments +
                    (keepStderr ? " 2>&1" : " 2>/dev/null"));
}

}  // namespace testing_support
