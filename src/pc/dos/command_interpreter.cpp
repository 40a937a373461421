/*
 * Reads command lines from the keyboard, or takes a single one from the command tail, and carries
 * them out. The loop shows the prompt, collects a line with its own echo and editing, and hands it
 * to Execute, which matches the first word against the built-in commands and tries it as a program
 * last. EXIT only sets a flag, which the loop tests once the command has returned.
 */
#include "pc/dos/command_interpreter.h"

#include "pc/dos/files/dos_names.h"

namespace pc {

namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

CommandInterpreter::CommandInterpreter(DosPlatform& platform, DosFileSystem& files,
                                       DosMemory& memory, DosExec& exec, ExecContext& context)
    : platform_(platform), files_(files), memory_(memory), exec_(exec), context_(context) {}

void CommandInterpreter::Write(std::string_view text) {
  platform_.WriteText(text);
}

void CommandInterpreter::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

std::string CommandInterpreter::CurrentPath() const {
  std::string directory;
  files_.CurrentDirectory(0, directory);
  return std::string(1, static_cast<char>('A' + files_.CurrentDrive())) + ":\\" + directory;
}

std::string CommandInterpreter::Prompt() const {
  const std::string pattern = context_.environment.Get("PROMPT").value_or("$N$G");
  std::string out;
  // A "$" and the character after it form one code, and a "$" at the very end is copied as it is.
  // In the folder GAMES of drive C, "$P$G" gives "C:\GAMES>".
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '$' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    // Clearing bit 20h makes letters upper case and leaves "_" unchanged, but turns "$" into 04h,
    // so "$$" is recognised under default from the raw character. Unknown codes add nothing.
    switch (pattern[++i] & ~0x20) {
      case 'P':
        out += CurrentPath();
        break;
      case 'N':
        out += static_cast<char>('A' + files_.CurrentDrive());
        break;
      case 'G':
        out += '>';
        break;
      case 'L':
        out += '<';
        break;
      case '_':
        out += "\r\n";
        break;
      default:
        if (pattern[i] == '$') out += '$';
        break;
    }
  }
  return out;
}

std::string CommandInterpreter::ReadLine() {
  std::string line;
  for (;;) {
    const std::uint16_t key = platform_.ReadKey();
    // The low byte is the character; the scan code in the high byte is dropped.
    const auto character = static_cast<std::uint8_t>(key);
    if (character == kEnter) {
      Write("\r\n");
      return line;
    }
    if (character == kCtrlC) {
      Write("^C\r\n");
      return {};
    }
    if (character == kBackspace || character == kEsc) {
      // Esc rubs out the whole line, Backspace one character, or none when the line is empty, so
      // the prompt is never erased.
      const std::size_t erase = character == kEsc ? line.size() : (line.empty() ? 0 : 1);
      for (std::size_t i = 0; i < erase; ++i) {
        line.pop_back();
        Write("\b \b");
      }
      continue;
    }
    // Drops extended keys (low byte 0 or E0h) and other control codes. The limit is tested after
    // Enter and the erasing keys, so a full line can still be edited and ended.
    if (character < 0x20 || character == 0xE0 || line.size() >= kLineLimit) continue;
    line += static_cast<char>(character);
    Write(std::string(1, static_cast<char>(character)));
  }
}

std::uint8_t CommandInterpreter::Run() {
  const std::string_view tail = TrimSpaces(context_.commandTail);
  // The command may follow "/C" directly or after blanks, since Execute trims it. The return code
  // is 0 whatever the command did.
  if (tail.size() >= 2 && tail[0] == '/' && (tail[1] & ~0x20) == 'C') {
    Execute(tail.substr(2));
    return 0;
  }
  while (!exit_) {
    WriteLine();
    Write(Prompt());
    Execute(ReadLine());
  }
  return 0;
}

void CommandInterpreter::Execute(std::string_view line) {
  line = TrimSpaces(line);
  if (line.empty()) return;
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '/') ++end;
  std::string word(line.substr(0, end));
  std::string_view arguments = TrimSpaces(line.substr(end));
  std::string name = ToUpperAscii(word);
  // "CD.." and "CD\DIR" need no space, nor does "ECHO." for an empty line.
  if (name.size() > 2 && name.compare(0, 2, "CD") == 0 && (name[2] == '.' || name[2] == '\\')) {
    // "cd.." passes ".." on, as the two letters of the command are cut from the line as typed.
    return ChangeDirectory(line.substr(2));
  }
  if (name == "ECHO.") return WriteLine();
  if (name.size() == 2 && name[1] == ':' && name[0] >= 'A' && name[0] <= 'Z') {
    return ChangeDrive(name[0]);
  }
  if (name == "DIR") return Directory(arguments);
  if (name == "CD" || name == "CHDIR") return ChangeDirectory(arguments);
  if (name == "TYPE") return TypeFile(arguments);
  if (name == "CLS") return ClearScreen();
  if (name == "VER") return Version();
  if (name == "MEM") return Memory();
  if (name == "SET") return Set(arguments);
  // Takes the untrimmed rest of the line, so that Echo can keep leading spaces beyond the first.
  if (name == "ECHO") return Echo(line.substr(end));
  if (name == "HELP") return Help();
  if (name == "EXIT") {
    exit_ = true;
    return;
  }
  // The word goes on in the case it was typed, not as the upper-case name used for matching.
  if (!RunProgram(word, arguments)) WriteLine("Bad command or file name");
}

}  // namespace pc
