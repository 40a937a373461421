#pragma once

// The program's own wrappers for the operating-system and BIOS services it uses: one place that
// knows how each service is called and what counts as failure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/program_types.h"

// --- Files ---
// Access modes of OpenFile.
constexpr std::uint8_t kOpenRead = 0;
constexpr std::uint8_t kOpenReadWrite = 2;

bool OpenFile(std::string_view path, std::uint8_t accessMode, std::uint16_t& handle);
// A new empty file (an existing one emptied); answers the DOS error code, 0 on success.
std::uint16_t CreateFile(std::string_view path, std::uint16_t& handle);
// Answers the DOS error code, 0 when every byte went; a write cut short, the disk full (39).
std::uint16_t WriteBlock(std::uint16_t handle, const void* buffer, std::size_t count);
// Fewer bytes than asked counts as failure; what did arrive stays in the buffer.
bool ReadBlock(std::uint16_t handle, void* buffer, std::size_t count);
// Up to `count` bytes; answers how many arrived (none after an error).
std::uint16_t ReadUpTo(std::uint16_t handle, void* buffer, std::uint16_t count);
bool SeekFile(std::uint16_t handle, std::uint32_t position);
bool FileSize(std::uint16_t handle, std::uint32_t& size);
void CloseFile(std::uint16_t handle);

// --- Directory search, drives, paths ---
struct SearchRecord {
  pc::DosFindData data;
  std::uint8_t attributes() const { return data.attributes; }
  std::uint32_t size() const { return data.size; }
  const std::string& name() const { return data.name; }
};
// Answer the DOS error code, 0 on success.
std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attributes, SearchRecord& record);
std::uint16_t FindNext(SearchRecord& record);
std::uint8_t CurrentDrive();
std::uint8_t SelectDrive(std::uint8_t drive);
std::string FullPath(std::string_view name);

// --- Memory pool ---
// Null when there is no room (the caller decides whether that stops the program).
void* PoolAllocate(std::size_t bytes);
void PoolFree(void* block);
std::size_t PoolLargestFree();
// Allocates or ends the program with the run-time environment's out-of-memory stop.
void* PoolAllocateOrStop(std::size_t bytes);
// That stop: its message, the exit steps, exit code 203.
[[noreturn]] void OutOfMemoryStop();

// --- Conventional memory (48h), for buffers that hardware reads by address ---
// The segment of a new block of `paragraphs` × 16 bytes, or 0 when there is no room.
std::uint16_t AllocateConventional(std::uint16_t paragraphs);
void FreeConventional(std::uint16_t segment);
// The program's view of `length` bytes of conventional memory from a linear address.
std::uint8_t* ConventionalPointer(std::uint32_t linear, std::size_t length);

// --- Interrupt vectors ---
pc::FarPtr GetInterruptVector(std::uint8_t vector);
void SetInterruptVector(std::uint8_t vector, pc::FarPtr address);
void SetInterruptHandler(std::uint8_t vector, pc::InterruptHandler handler);

// --- Environment, child programs ---
// The value of a variable of the program's environment (found through its PSP); empty when
// it is not set.
std::string GetEnv(std::string_view name);
// Runs a program (4Bh) and waits for its end; false when it could not be started.
bool ExecProgram(std::string_view path, std::string_view commandLine);

// --- Program, time, console ---
std::string ProgramPath();
std::string FirstArgument();  // empty when there is none
std::size_t ArgumentCount();
std::string Argument(std::size_t index);  // 1-based
bool SetSystemTime(int hours, int minutes, int seconds, int hundredths);
bool SetSystemDate(int year, int month, int day);
void WriteLine(std::string_view text = {});
void WriteText(std::string_view text);
// Files the host's window was given since the last call (one drop, DOS paths); empty when none.
std::vector<std::string> TakeDroppedFiles();
// A key as its character code; an extended key as 0, then its scan code at the next call.
std::uint8_t ReadConsoleKey();
bool ConsoleKeyWaiting();
// Runs the exit steps, then ends the program.
[[noreturn]] void EndProgram(std::uint8_t exitCode);
// A step that gives back what the program took (a vector, a mark) as it ends. The steps run
// last registered first, so what was taken last is given back first; a step registered again
// counts as registered last.
void AddExitStep(void (*step)());

// --- Video BIOS ---
void BiosSetVideoMode(std::uint8_t mode);
void SetTextCursorShape(std::uint8_t startLine, std::uint8_t endLine);
// The ROM font of a font information selector (2 8×14, 3 8×8, 6 8×16), in the machine's memory.
const std::uint8_t* RomFont(std::uint8_t selector, std::size_t bytes);
void SetOverscanColour(std::uint8_t colour);

// --- BIOS data area ---
bool KeyBufferEmpty();
std::uint32_t BiosTickCount();
std::uint8_t BiosVideoMode();
std::uint16_t BiosColumns();
// Data port of parallel port 1 or 2 as the BIOS found it; 0 when absent.
std::uint16_t BiosParallelPort(int number);
