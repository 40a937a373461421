/*
 * Turns argv into an Invocation in three steps: the options are declared against an OptionWords,
 * CLI11 fills it during the parse, and ApplyOptions checks the words against each other and builds
 * the result. Help, the version and parse errors all leave the parser as exceptions and end in
 * ParseFailed.
 */
#include "host/command_line/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "host/command_line/command_options.h"
#include "host/command_line/usage.h"
#include "host/reports/exit_codes.h"

namespace host {

namespace {

// The executable as the kernel knows it, so that the program file is found wherever it lies.
std::filesystem::path OwnExecutable(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(argv0) : self;
}

}  // namespace

Invocation TakeCommandLine(int argc, const char* const* argv) {
  Invocation taken;
  taken.kind = Invocation::Kind::kExit;
  const std::filesystem::path executable = OwnExecutable(argv[0]);
  CLI::App app{"Ondascope: a four-channel MOD player with live visualisations, on an emulated PC"};
  app.set_version_flag("--version", "Ondascope 2.0");
  // Must outlive the parse: the declared options hold references to its fields.
  OptionWords words;
  DeclareOptions(app, words);
  app.footer(ExitCodesText() + "\n" + WhereTheDocumentationIs(executable) + "\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    taken.exitCode = ParseFailed(app, error);
    return taken;
  }
  // A refusal can leave `taken` partly filled, so its kind has to say exit.
  if (!ApplyOptions(words, executable, taken, std::cerr)) {
    taken.kind = Invocation::Kind::kExit;
    taken.exitCode = kUsageExitCode;
  }
  return taken;
}

}  // namespace host
