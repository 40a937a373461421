#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/dos_exec.h"
#include "pc/dos/dos_memory.h"
#include "pc/dos/dos_platform.h"
#include "pc/dos/files/dos_file_system.h"

namespace pc {

// The machine's command interpreter (its COMSPEC): a prompt with the current drive and folder on
// the text screen, keys read through the BIOS (its waits are Halt(), so interrupts and the
// music of the program that started it go on), and the commands DIR, CD, drive letters, TYPE,
// CLS, VER, MEM, SET, ECHO, HELP and EXIT; any other word names a program to run through EXEC,
// looked for in the current folder and the folders of PATH.
class CommandInterpreter {
 public:
  static constexpr std::size_t kLineLimit = 126;

  CommandInterpreter(DosPlatform& platform, DosFileSystem& files, DosMemory& memory, DosExec& exec,
                     ExecContext& context);

  // Until EXIT; with "/C COMMAND" as its tail, runs that one command. Answers the return code.
  std::uint8_t Run();
  // One command line as typed.
  void Execute(std::string_view line);

 private:
  std::string ReadLine();
  std::string Prompt() const;
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  std::string CurrentPath() const;

  // command_interpreter_commands.cpp
  void Directory(std::string_view arguments);
  void ChangeDirectory(std::string_view arguments);
  void ChangeDrive(char letter);
  void TypeFile(std::string_view arguments);
  void ClearScreen();
  void Version();
  void Memory();
  void Set(std::string_view arguments);
  void Echo(std::string_view arguments);
  void Help();
  // The program named by `word`, with .COM and .EXE tried and PATH searched; false when none.
  bool RunProgram(std::string_view word, std::string_view arguments);

  DosPlatform& platform_;
  DosFileSystem& files_;
  DosMemory& memory_;
  DosExec& exec_;
  ExecContext& context_;
  bool exit_ = false;
};

}  // namespace pc
