/*
 * Turns a script file into parsed commands and hands them to an offline run, plain or recorded.
 * Both entry points go through LoadScript, which reads and parses the whole file first, so a
 * malformed line near the end stops the run before it starts. The recorded run also needs its end
 * in advance and takes it from the commands' times.
 */
#include "host/runs/script_run.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace host {

namespace {

bool ReadScript(const std::filesystem::path& script, std::string& text) {
  std::ifstream file(script, std::ios::binary);
  // Reading to the end through iterators needs neither a size nor a seek, so a pipe works too.
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::error_code ignored;
  // On Linux a directory opens like a file, so it is refused separately; a failed query counts as
  // no directory.
  return file.is_open() && !file.bad() && !std::filesystem::is_directory(script, ignored);
}

}  // namespace

std::optional<std::vector<ScriptCommand>> LoadScript(const std::filesystem::path& script) {
  std::string text;
  if (!ReadScript(script, text)) {
    std::cerr << "ondascope: cannot read the script " << script.string() << '\n';
    return std::nullopt;
  }
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseScript(text, commands, error)) {
    std::cerr << "ondascope: " << script.string() << ", " << error << '\n';
    return std::nullopt;
  }
  return commands;
}

pc::TimeNs ScriptLength(const std::vector<ScriptCommand>& commands) {
  pc::TimeNs length = 0;
  // The largest time counts, not the last in the list: 5, 9, 7 gives 9.
  for (const ScriptCommand& command : commands) length = std::max(length, command.time);
  return length;
}

int RunScriptFile(const MachineSetup& setup, const std::filesystem::path& script,
                  const ScriptRunOptions& options) {
  const auto commands = LoadScript(script);
  if (!commands) return 2;
  return RunScript(setup, *commands, options);
}

int RunScriptRecording(const MachineSetup& setup, const std::filesystem::path& script,
                       ScriptRunOptions options, const Recordings& recordings) {
  const auto commands = LoadScript(script);
  if (!commands) return 2;
  return RunRecorded(setup, *commands, std::move(options), recordings, ScriptLength(*commands));
}

}  // namespace host
