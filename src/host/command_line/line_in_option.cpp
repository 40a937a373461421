/*
 * Reads the --line-in word and puts the result into the machine's setup. ParseLineIn only sorts
 * the word into none, capture or file; ApplyLineIn acts on it, opening a file or noting the
 * capture device.
 */
#include "host/command_line/line_in_option.h"

#include "host/media/wav_line_input.h"

namespace host {

std::optional<LineInChoice> ParseLineIn(std::string_view text, std::string& error) {
  LineInChoice choice;
  if (text == "none") return choice;
  if (text == "capture" || text.starts_with("capture:")) {
    choice.kind = LineInChoice::Kind::kCapture;
    // "capture:" is 8 characters long, so "capture:mic" leaves "mic", while "capture" and
    // "capture:" leave the name empty.
    if (text.size() > 8) choice.device = std::string(text.substr(8));
    return choice;
  }
  if (text.empty()) {
    error = "give a sound file, capture[:NAME] or none";
    return std::nullopt;
  }
  choice.kind = LineInChoice::Kind::kFile;
  choice.file = std::filesystem::path(text);
  return choice;
}

bool ApplyLineIn(std::string_view text, MachineSetup& setup, std::ostream& errors) {
  std::string error;
  const auto choice = ParseLineIn(text, error);
  if (!choice) {
    errors << "ondascope: --line-in: " << error << '\n';
    return false;
  }
  if (choice->kind == LineInChoice::Kind::kFile) {
    // A null result means the file could not be opened, with the reason in `error`.
    setup.lineIn = WavLineInput::Open(choice->file, error);
    if (!setup.lineIn) {
      errors << "ondascope: --line-in: " << error << '\n';
      return false;
    }
  } else if (choice->kind == LineInChoice::Kind::kCapture) {
    // Set even when the name is empty, because its presence is what asks for capture.
    setup.captureDevice = choice->device;
  }
  return true;
}

}  // namespace host
