/*
 * Supplies what surrounds the option list: validators for numbers and CPU names, the check of a
 * video's output path, the pointer to the documentation and the handling of a failed parse. A
 * validator answers an empty string for a good word and the complaint otherwise, and
 * VideoOutputProblem follows the same convention.
 */
#include "host/command_line/usage.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

#include "host/video/video_format.h"
#include "pc/board/cpu_presets.h"

namespace host {

namespace {

// Thousands apart, as the documentation writes them.
std::string Bound(long long value) {
  std::string text = std::to_string(value);
  const int firstDigit = text[0] == '-' ? 1 : 0;
  // Works from the right so that earlier insertions do not shift later positions: "-1234567"
  // becomes "-1234,567", then "-1,234,567". Stopping above firstDigit keeps "-123" from becoming
  // "-,123".
  for (int i = static_cast<int>(text.size()) - 3; i > firstDigit; i -= 3) {
    text.insert(static_cast<std::size_t>(i), ",");
  }
  return text;
}

}  // namespace

CLI::Validator WholeNumberFrom(long min, long max) {
  const std::string range = Bound(min) + " to " + Bound(max);
  return CLI::Validator(
      [min, max, range](std::string& word) -> std::string {
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // condemn a good word.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 10);
        // `end` must have reached the terminator, which refuses "12x"; the empty word needs its
        // own test, since there `end` is at the terminator from the start.
        if (word.empty() || *end != '\0' || errno == ERANGE || value < min || value > max) {
          return "\"" + word + "\" is not a whole number from " + range;
        }
        return {};
      },
      range);
}

CLI::Validator DecimalNumberUpTo(double max) {
  const std::string range = "0 to " + Bound(std::llround(max));
  return CLI::Validator(
      [max, range](std::string& word) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod also reads "nan" and "inf". A NaN fails both comparisons and would slip through
        // without isfinite.
        if (word.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > max) {
          return "\"" + word + "\" is not a number from " + range;
        }
        return {};
      },
      range);
}

std::string CpuPresetNames() {
  std::string names;
  for (const pc::CpuPreset& preset : pc::CpuPresets()) {
    names += (names.empty() ? "" : ", ") + std::string(preset.name);
  }
  return names;
}

CLI::Validator CpuPresetName() {
  return CLI::Validator(
      [](std::string& word) -> std::string {
        if (pc::FindCpuPreset(word) != nullptr) return {};
        return "\"" + word + "\" is not one of " + CpuPresetNames();
      },
      "PRESET");
}

std::string VideoOutputProblem(const std::filesystem::path& path) {
  const std::string name = "\"" + path.string() + "\"";
  if (FindVideoFormat(path) == nullptr) {
    return name + " does not end in " + VideoExtensions() + ", the formats it can write";
  }
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return name + " is a folder";
  // A bare name such as "out.mp4" has no parent path and stands for the current folder.
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, error)) {
    return name + " cannot be written: there is no folder " + folder.string();
  }
  const bool exists = std::filesystem::exists(path, error);
  // An existing file must be writable itself; for a new one it is the folder that must allow
  // writing.
  if (access((exists ? path : folder).c_str(), W_OK) != 0) return name + " cannot be written";
  return {};
}

std::string WhereTheDocumentationIs(const std::filesystem::path& executable) {
  // Two steps up from the program, then down: /usr/bin/ondascope leads to
  // /usr/share/doc/ondascope.
  const std::filesystem::path installed =
      executable.parent_path().parent_path() / "share" / "doc" / "ondascope";
  std::error_code error;
  const std::string manual = "Manual: man ondascope; scripts, rendering and --info's JSON: ";
  if (std::filesystem::is_regular_file(installed / "docs" / "scripting.md", error)) {
    return manual + (installed / "docs" / "scripting.md").string() + " (README.md beside docs/)";
  }
  return manual + "docs/scripting.md of the source (installed: share/doc/ondascope/docs)";
}

int ParseFailed(const CLI::App& app, const CLI::ParseError& error) {
  // CLI11 throws for help and version as well, with exit code 0; app.exit prints the text asked
  // for.
  if (error.get_exit_code() == 0) return app.exit(error);
  std::cerr << "ondascope: " << error.what() << " (ondascope --help lists the options)\n";
  return kUsageExitCode;
}

}  // namespace host
