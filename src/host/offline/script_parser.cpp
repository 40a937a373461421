/*
 * Turns script text into a list of timed commands, one line at a time. ParseScript cuts and trims
 * each line, ParseSeconds reads the time, and ParseCommand consumes the rest word by word and
 * fills the fields its kind needs. Parsing stops at the first bad line and empties the list, so a
 * caller never gets half a script. Times may repeat but not go back, which lets the player walk
 * the list with a single index.
 */
#include "host/offline/script_parser.h"

#include <charconv>

namespace host {

namespace {

// Scripts run for minutes, not centuries; the bound keeps nanoseconds far from overflow.
constexpr pc::TimeNs kLongestScript = 1'000'000 * pc::kNsPerSecond;

// A carriage return counts as space, so lines ending in CR LF parse like those ending in LF.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The next word of `rest`, which then holds what follows it.
std::string_view NextWord(std::string_view& rest) {
  // Both ends are trimmed, here and again after the word, so callers can test for leftover
  // arguments with a plain empty().
  rest = Trim(rest);
  std::size_t end = 0;
  while (end < rest.size() && !IsSpace(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return word;
}

// The end check refuses "12a", and an empty word fails in from_chars, so a missing coordinate
// needs no test of its own. A minus sign is accepted, a plus sign is not.
bool ParseCoordinate(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc{} && ptr == end && value >= -32768 && value <= 32767;
}

// The command and its arguments after the time; false with `error` set when malformed.
bool ParseCommand(std::string_view rest, ScriptCommand& command, std::string& error) {
  using Kind = ScriptCommand::Kind;
  const std::string name(NextWord(rest));
  auto noArguments = [&](Kind kind) {
    command.kind = kind;
    if (rest.empty()) return true;
    error = "'" + name + "' takes no arguments";
    return false;
  };
  auto position = [&](Kind kind) {
    command.kind = kind;
    const std::string_view x = NextWord(rest);
    const std::string_view y = NextWord(rest);
    if (rest.empty() && ParseCoordinate(x, command.x) && ParseCoordinate(y, command.y)) {
      return true;
    }
    error = "'" + name + "' needs two whole numbers X Y";
    return false;
  };
  auto file = [&](Kind kind) {
    command.kind = kind;
    // The whole remainder is the name, so a file name may hold spaces and needs no quotes.
    command.file = std::string(rest);
    if (!rest.empty()) return true;
    error = "'" + name + "' needs a file name";
    return false;
  };
  if (name == "key") {
    command.kind = Kind::kKey;
    const std::string_view key = NextWord(rest);
    const auto found = KeyByName(key);
    if (found && rest.empty()) {
      command.key = *found;
      return true;
    }
    if (found) {
      error = "'key' takes one key";
    } else {
      error = key.empty() ? "'key' needs a key" : "unknown key '" + std::string(key) + "'";
    }
    return false;
  }
  if (name == "type") {
    command.kind = Kind::kType;
    if (rest.empty()) {
      error = "'type' needs the text to type";
      return false;
    }
    // The text was already trimmed: spaces between words are typed, those at either end are not.
    // One character without a key refuses the whole line.
    for (char c : rest) {
      const auto found = c == ' ' ? KeyByName("Space") : KeyForCharacter(c);
      if (!found) {
        error = "'type' cannot type the character '" + std::string(1, c) + "'";
        return false;
      }
      command.keys.push_back(*found);
    }
    return true;
  }
  if (name == "move") return position(Kind::kMove);
  if (name == "click") return position(Kind::kClick);
  if (name == "press") return noArguments(Kind::kPress);
  if (name == "release") return noArguments(Kind::kRelease);
  if (name == "quit") return noArguments(Kind::kQuit);
  if (name == "shot") return file(Kind::kShot);
  if (name == "vshot") return file(Kind::kVirtualShot);
  if (name == "drop") {
    if (!file(Kind::kDrop)) return false;
    // The list starts with the command's own file, so ParseScript can append those of later drop
    // lines to it.
    command.files.push_back(command.file);
    return true;
  }
  error = name.empty() ? "a command is missing after the time" : "unknown command '" + name + "'";
  return false;
}

}  // namespace

// Works in integers so that no decimal is rounded: "1.5" gives 1,000,000,000 from the whole part
// and 5 × 100,000,000 from the fraction. `time` is left untouched on failure.
bool ParseSeconds(std::string_view text, pc::TimeNs& time) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // Seven digits bound the whole part before it is multiplied: 9,999,999 s is about 10^16 ns,
  // which fits 64 bits. Nine decimals are the finest a nanosecond can hold.
  if (whole.empty() || whole.size() > 7 || fraction.size() > 9) return false;
  // "5." is refused here, as ".5" is above for want of a whole part.
  if (dot != std::string_view::npos && fraction.empty()) return false;
  pc::TimeNs ns = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    ns = ns * 10 + (c - '0');
  }
  ns *= pc::kNsPerSecond;
  pc::TimeNs unit = pc::kNsPerSecond;
  for (char c : fraction) {
    if (c < '0' || c > '9') return false;
    unit /= 10;
    ns += (c - '0') * unit;
  }
  // The digit count alone would let 9,999,999 through; 1,000,000 is the last whole second
  // accepted.
  if (ns > kLongestScript) return false;
  time = ns;
  return true;
}

bool ParseScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error) {
  commands.clear();
  int lineNumber = 0;
  pc::TimeNs previous = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines and remarks are skipped, so the numbers in messages match the
    // file.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    ScriptCommand command;
    command.line = lineNumber;
    const std::string_view time = NextWord(line);
    std::string message;
    if (!ParseSeconds(time, command.time)) {
      message = "'" + std::string(time) + "' is not a time in seconds";
    } else if (command.time < previous) {
      message = "the time goes back (commands must come in time order)";
    }
    // ParseCommand runs only when the time was good, so a bad time is reported before a bad
    // command.
    if (!message.empty() || !ParseCommand(line, command, message)) {
      error = "line " + std::to_string(lineNumber) + ": " + message;
      commands.clear();
      return false;
    }
    previous = command.time;
    // Only neighbouring drops merge: another command between two drops of the same time keeps them
    // apart. The merged command keeps the first one's line number.
    if (command.kind == ScriptCommand::Kind::kDrop && !commands.empty() &&
        commands.back().kind == ScriptCommand::Kind::kDrop &&
        commands.back().time == command.time) {
      commands.back().files.push_back(command.file);
      continue;
    }
    commands.push_back(std::move(command));
  }
  return true;
}

}  // namespace host
