#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace host {

// The one exit code of a command line the program cannot take.
inline constexpr int kUsageExitCode = 2;

// A whole number from `min` to `max`, told in those words when the word given is not one (the
// parser's own range checks print a bound of hundreds of digits).
CLI::Validator WholeNumberFrom(long min, long max);
// A decimal number from 0 to `max`.
CLI::Validator DecimalNumberUpTo(double max);

// The processors of `--cpu`, and a validator that takes only their names.
std::string CpuPresetNames();
CLI::Validator CpuPresetName();

// What the command line's parse failed with: help and version as asked (exit code 0), anything
// else as one line naming the option, and kUsageExitCode.
int ParseFailed(const CLI::App& app, const CLI::ParseError& error);

}  // namespace host
