#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

#include "host/reports/exit_codes.h"

namespace host {

// A whole number from `min` to `max`, told in those words when the word given is not one (the
// parser's own range checks print a bound of hundreds of digits).
CLI::Validator WholeNumberFrom(long min, long max);
// A decimal number from 0 to `max`.
CLI::Validator DecimalNumberUpTo(double max);

// The processors of `--cpu`, and a validator that takes only their names.
std::string CpuPresetNames();
CLI::Validator CpuPresetName();

// Why a video cannot be written to `path` (an extension no format has, a folder that does not
// exist or cannot be written), or nothing.
std::string VideoOutputProblem(const std::filesystem::path& path);

// Where the README and docs/ are to be read: the installation's share/doc/ondascope beside the
// program's bin/, or the source's; one line for --help.
std::string WhereTheDocumentationIs(const std::filesystem::path& executable);

// What the command line's parse failed with: help and version as asked (exit code 0), anything
// else as one line naming the option, and kUsageExitCode.
int ParseFailed(const CLI::App& app, const CLI::ParseError& error);

}  // namespace host
