// The interpreter's commands, each as DOS's own interpreter shows it, in a small form.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/dos/command_interpreter.h"
#include "pc/dos/files/dos_names.h"

namespace pc {

namespace {

constexpr std::uint8_t kEndOfText = 0x1A;  // Ctrl-Z ends a text file for TYPE

// Text longer than the width is kept whole, so a long name pushes its row to the right instead of
// losing characters.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// DOS packed date and time as DIR shows them: 12-15-26  1:05p.
std::string Stamp(std::uint16_t date, std::uint16_t time) {
  // The date holds years since 1980 from bit 9, the month in bits 5 to 8 and the day in bits 0 to
  // 4: 5D8Fh gives 46, 12 and 15, shown as 12-15-26. The time holds the hour from bit 11 and the
  // minute from bit 5: 68A0h is 13:05, shown as 1:05p. Hours 0 and 12 both show as 12, with "a"
  // and "p".
  const int year = (1980 + (date >> 9)) % 100;
  const int hour = time >> 11;
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", (date >> 5) & 15, date & 31, year,
                hour % 12 == 0 ? 12 : hour % 12, (time >> 5) & 63, hour < 12 ? 'a' : 'p');
  return text;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

void CommandInterpreter::Directory(std::string_view arguments) {
  std::string pattern(arguments.empty() ? "*.*" : arguments);
  std::string full;
  // A folder named without wildcards lists its contents: "SUB" becomes "SUB\*.*". After a colon no
  // backslash is added, because "A:\" would mean the root instead of the drive's current folder. A
  // plain file name stays as it is and matches itself.
  if (!HasWildcards(pattern) && files_.FullPath(pattern, full).ok() && files_.IsFolder(full)) {
    if (pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
    pattern += "*.*";
  } else if (!pattern.empty() && (pattern.back() == '\\' || pattern.back() == ':')) {
    pattern += "*.*";
  }
  // Resolved again because the pattern may have grown since the first call; the heading and the
  // drive letter in the message are taken from this result.
  if (!files_.FullPath(pattern, full).ok()) {
    WriteLine("Invalid drive");
    return;
  }
  DosFindData found;
  const DosResult first = files_.FindFirst(pattern, dos_attribute::kDirectory, found);
  if (first.error == dos_error::kDriveNotReady) {
    WriteLine(std::string("Not ready reading drive ") + full[0]);
    return;
  }
  WriteLine();
  // Cuts the pattern off the full path. "C:\SUB\*.*" has its last backslash at 6 and gives
  // "C:\SUB"; "C:\*.*" has it at 2, where three characters are kept so that the root shows as
  // "C:\".
  WriteLine(" Directory of " + full.substr(0, full.rfind('\\') == 2 ? 3 : full.rfind('\\')));
  WriteLine();
  if (!first.ok()) {
    WriteLine("File not found");
    return;
  }
  std::size_t fileCount = 0;
  std::uint64_t bytes = 0;
  // FindFirst has already filled in the first entry, so the body runs before FindNext is asked for
  // another.
  do {
    const bool dots = found.name == "." || found.name == "..";
    // "." and ".." are kept whole in the name column; split at their first dot they would leave an
    // empty stem.
    const std::size_t dot = dots ? std::string::npos : found.name.find('.');
    const std::string stem = found.name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : found.name.substr(dot + 1);
    const bool directory = (found.attributes & dos_attribute::kDirectory) != 0;
    // The directory mark is padded to ten characters, the width of a size, to keep the date column
    // in line.
    const std::string size =
        directory ? "<DIR>     " : RightAligned(std::to_string(found.size), 10);
    WriteLine(Padded(stem, 8) + " " + Padded(extension, 3) + " " + size + " " +
              Stamp(found.date, found.time));
    // Directories are listed but not counted, so a folder holding nothing else ends with 0 files
    // and 0 bytes.
    if (!directory) {
      ++fileCount;
      bytes += found.size;
    }
  } while (files_.FindNext(found).ok());
  WriteLine(RightAligned(std::to_string(fileCount), 9) + " file(s) " +
            RightAligned(std::to_string(bytes), 14) + " bytes");
}

void CommandInterpreter::ChangeDirectory(std::string_view arguments) {
  if (arguments.empty()) return WriteLine(CurrentPath());
  // A drive letter alone asks for that drive's current folder: "A:" is resolved as "A:." and
  // printed, and nothing is changed.
  if (arguments.size() == 2 && arguments[1] == ':') {
    std::string full;
    if (!files_.FullPath(std::string(arguments) + ".", full).ok()) {
      return WriteLine("Invalid drive");
    }
    return WriteLine(full);
  }
  if (!files_.ChangeDirectory(arguments).ok()) WriteLine("Invalid directory");
}

void CommandInterpreter::ChangeDrive(char letter) {
  // Expects an upper-case letter, which Execute ensures. "D" gives 3 and so needs at least four
  // drives.
  const auto drive = static_cast<std::uint8_t>(letter - 'A');
  if (drive >= files_.DriveCount()) return WriteLine("Invalid drive");
  DosFindData probe;
  const std::string root = std::string(1, letter) + ":\\*.*";
  // Looks into the root before switching, so that a drive that isn't ready leaves the current one
  // selected. Other errors are ignored here, and a root without a match doesn't prevent the
  // change.
  if (files_.FindFirst(root, dos_attribute::kDirectory, probe).error == dos_error::kDriveNotReady) {
    return WriteLine(std::string("Not ready reading drive ") + letter);
  }
  files_.SelectDrive(drive);
}

void CommandInterpreter::TypeFile(std::string_view arguments) {
  if (arguments.empty()) return WriteLine("Required parameter missing");
  if (HasWildcards(arguments)) return WriteLine("Invalid filename or file not found");
  const DosResult opened = files_.Open(arguments, 0);
  if (!opened.ok()) return WriteLine("File not found - " + ToUpperAscii(arguments));
  const auto handle = static_cast<std::uint16_t>(opened.value);
  std::uint8_t buffer[512];
  // Kept across blocks: when a CR is the last byte of one block and its LF the first of the next,
  // no second CR is added.
  char previous = 0;
  bool ended = false;
  while (!ended) {
    const DosResult got = files_.Read(handle, buffer, sizeof buffer);
    // A read error ends the listing in the same way as the end of the file, without a message, and
    // the handle is still closed below.
    if (!got.ok() || got.value == 0) break;
    std::string text;
    for (std::uint32_t i = 0; i < got.value; ++i) {
      const auto c = static_cast<char>(buffer[i]);
      if (buffer[i] == kEndOfText) {
        ended = true;
        break;
      }
      // Host text files end their lines with LF alone; the screen needs the CR too.
      if (c == '\n' && previous != '\r') text += '\r';
      text += c;
      previous = c;
    }
    // Written even when the end mark was met, so the text in front of it in this block is shown.
    Write(text);
    // Each block is a delivery point, so the music goes on through a long file.
    platform_.ServicePoint();
  }
  files_.Close(handle);
}

void CommandInterpreter::ClearScreen() {
  platform_.ClearScreen();
}

void CommandInterpreter::Version() {
  WriteLine();
  WriteLine("Ondascope PC DOS version 5.00");
}

void CommandInterpreter::Memory() {
  const std::size_t total = memory_.TotalBytes();
  // The used figure is the total less this one, so the two lines always add up to the first.
  const std::size_t free = memory_.FreeAboveProgramBlock();
  WriteLine();
  WriteLine(RightAligned(std::to_string(total), 10) + " bytes total memory");
  WriteLine(RightAligned(std::to_string(total - free), 10) + " bytes used by the programs below");
  WriteLine(RightAligned(std::to_string(free), 10) + " bytes free");
}

void CommandInterpreter::Set(std::string_view arguments) {
  if (arguments.empty()) {
    for (const std::string& entry : context_.environment.Entries()) WriteLine(entry);
    return;
  }
  // Only the first "=" separates, so "A=B=C" sets A to "B=C". A name without "=" is a syntax
  // error, not a query for its value.
  const std::size_t equals = arguments.find('=');
  if (equals == std::string_view::npos || equals == 0) return WriteLine("Syntax error");
  if (!context_.environment.Set(arguments.substr(0, equals), arguments.substr(equals + 1))) {
    WriteLine("Out of environment space");
  }
}

void CommandInterpreter::Echo(std::string_view arguments) {
  // Removes just the space that separates the command from its text: "ECHO   A" writes "A" after
  // two spaces. With nothing but spaces left, a fixed status line is shown.
  if (!arguments.empty() && arguments.front() == ' ') arguments.remove_prefix(1);
  if (arguments.find_first_not_of(' ') == std::string_view::npos) {
    return WriteLine("ECHO is on");
  }
  WriteLine(arguments);
}

void CommandInterpreter::Help() {
  // Execute doesn't consult this list, so a command added there needs its line here as well.
  static constexpr const char* kLines[] = {
      "CD [path]      shows or changes the current folder (CD.. goes up)",
      "C:, D:, ...    makes another drive current",
      "CLS            clears the screen",
      "DIR [pattern]  lists the files of a folder with their sizes",
      "ECHO [text]    writes the text",
      "EXIT           leaves the interpreter (back to Ondascope)",
      "HELP           this list",
      "MEM            shows the memory in use and free",
      "SET [name=value]  shows or changes the environment",
      "TYPE file      writes a text file to the screen",
      "VER            shows the DOS version",
      "Any other word runs the program of that name (.COM, .EXE; the PATH is searched).",
  };
  for (const char* line : kLines) WriteLine(line);
}

// True means that a file was found, even if it then failed to run, because that message is written
// here. Execute writes its own message only on false.
bool CommandInterpreter::RunProgram(std::string_view word, std::string_view arguments) {
  const std::string name(word);
  const std::size_t lastSeparator = name.find_last_of("\\:");
  const std::string last =
      lastSeparator == std::string::npos ? name : name.substr(lastSeparator + 1);
  // A word ending in a backslash or colon names no file.
  if (last.empty() || HasWildcards(name)) return false;
  // The empty entry stands for the folder given in the word, or the current one, and is tried
  // before PATH.
  std::vector<std::string> folders{""};
  if (lastSeparator == std::string::npos) {
    const std::string path = context_.environment.Get("PATH").value_or("");
    std::size_t start = 0;
    // Without a further ";" the end is the path's size, and the next start lies one beyond it,
    // which stops the loop. "C:\BIN;;D:" gives "C:\BIN\" and "D:\", as empty parts are skipped.
    while (start <= path.size()) {
      const std::size_t end = std::min(path.find(';', start), path.size());
      std::string folder = path.substr(start, end - start);
      if (!folder.empty()) {
        if (folder.back() != '\\') folder += '\\';
        folders.push_back(folder);
      }
      start = end + 1;
    }
  }
  // As typed first (a long host name is found too), then as DOS cuts it: "ondascope" runs
  // ONDASCOP.EXE.
  std::vector<std::string> typed{name};
  const std::string cut = CutToDosName(last);
  if (cut != last) typed.push_back(name.substr(0, name.size() - last.size()) + cut);
  // Tested on the last part only, so a dot in a folder name doesn't count as an extension.
  const bool extension = last.find('.') != std::string::npos;
  std::vector<std::string> names;
  for (const std::string& base : typed) {
    if (extension) {
      names.push_back(base);
    } else {
      names.push_back(base + ".COM");
      names.push_back(base + ".EXE");
    }
  }
  // Every name is tried in one folder before the next folder. With PATH=C:\BIN, "GAME" looks for
  // GAME.COM, GAME.EXE, C:\BIN\GAME.COM and C:\BIN\GAME.EXE, and the first that exists ends the
  // search whatever comes of running it.
  for (const std::string& folder : folders) {
    for (const std::string& candidate : names) {
      const std::string path = folder + candidate;
      if (!exec_.Exists(path)) continue;
      const DosResult ran = exec_.Run(path, arguments, context_.environment);
      if (ran.error == dos_error::kInsufficientMemory) {
        WriteLine("Program too big to fit in memory");
      } else if (!ran.ok()) {
        WriteLine("Bad command or file name");
      }
      return true;
    }
  }
  return false;
}

}  // namespace pc
