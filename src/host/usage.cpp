/*
 * Checks words of the command line and phrases the refusals. Each validator's function answers an
 * empty string to accept a word, or the complaint that refuses it. ParseFailed takes the error the
 * parse ended with, prints it and picks the exit code.
 */
#include "host/usage.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "pc/cpu_presets.h"

namespace host {

namespace {

// Thousands apart, as the documentation writes them.
std::string Bound(long long value) {
  std::string text = std::to_string(value);
  const int firstDigit = text[0] == '-' ? 1 : 0;
  // Working from the right leaves the positions still to visit unchanged: 1234567 gets commas at 4
  // and then 1. Stopping at firstDigit keeps -100 from becoming -,100.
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
        // strtol sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
        // number.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 10);
        // An empty word leaves end at its terminator, so it needs a test of its own.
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
        // strtod accepts "nan", which fails both comparisons; isfinite is what refuses it.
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

int ParseFailed(const CLI::App& app, const CLI::ParseError& error) {
  // CLI11 raises help and version as parse errors with code 0, and exit prints their text.
  if (error.get_exit_code() == 0) return app.exit(error);
  std::cerr << "ondascope: " << error.what() << " (ondascope --help lists the options)\n";
  return kUsageExitCode;
}

}  // namespace host
