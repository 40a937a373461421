#pragma once

// What the program sees of the machine: ports, memory, interrupts and the BIOS, DOS and
// mouse services, with the meaning they have on a PC. Every call here is a delivery point.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/program_types.h"

namespace pc {

// --- Processor ---
std::uint8_t In(std::uint16_t port);
void Out(std::uint16_t port, std::uint8_t value);
void Cli();
void Sti();
bool InterruptsEnabled();
void Halt();
// The CPU cost model: native work reports its cost in virtual time (ignored unless enabled).
void ChargeCpu(TimeNs cost);
// The same for mixing, in frames of one channel at the machine's cost per frame.
void ChargeMixing(std::uint32_t channelFrames);

// --- Memory ---
std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);
std::uint32_t PeekLong(std::uint16_t segment, std::uint16_t offset);
void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
// Host view of a range of conventional memory (null outside the address space).
std::uint8_t* LinearPointer(std::uint32_t linear, std::size_t length);

// --- Display memory: the VGA's window at A000h ---
// Plain memory code, not a delivery point: a read loads the card's four latches, a write goes
// through its graphics controller and map mask.
std::uint8_t ReadVideo(std::uint16_t offset);
void WriteVideo(std::uint16_t offset, std::uint8_t value);

// --- Interrupts ---
// Where a handler of the program lives, to be put into a vector.
FarPtr HandlerAddress(InterruptHandler handler);
// Runs a saved handler as if its interrupt had happened.
void CallFar(FarPtr address);

namespace bios {
// Keyboard (16h): wait for a key (scan code high, character low); the next key, if any.
std::uint16_t ReadKey();
std::optional<std::uint16_t> PeekKey();
// Video (10h).
void SetVideoMode(std::uint8_t mode);
std::uint8_t VideoMode();
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
// Font information (AX=1130h, BH = selector).
FontInfo GetFontInfo(std::uint8_t selector);
// Set the overscan register (AX=1001h, BH = colour).
void SetOverscan(std::uint8_t colour);
}  // namespace bios

namespace dos {
// Console.
void WriteText(std::string_view text);
std::uint8_t ReadCharacter();
bool CharacterWaiting();
// Files.
DosResult Open(std::string_view path, std::uint8_t accessMode);
DosResult Create(std::string_view path);  // 3Ch, normal attributes
DosResult Close(std::uint16_t handle);
DosResult Read(std::uint16_t handle, void* buffer, std::uint16_t count);
DosResult Write(std::uint16_t handle, const void* buffer, std::uint16_t count);
DosResult Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset);
DosResult FindFirst(std::string_view pattern, std::uint8_t attributes, DosFindData& data);
DosResult FindNext(DosFindData& data);
std::uint8_t CurrentDrive();
std::uint8_t SelectDrive(std::uint8_t drive);  // answers the number of drives
DosResult CurrentDirectory(std::uint8_t drive, std::string& out);
DosResult ChangeDirectory(std::string_view path);
DosResult FullPath(std::string_view path, std::string& out);
// Memory pool and program block.
void* Allocate(std::size_t bytes);
void Free(void* block);
std::size_t LargestFreeBlock();
// 4Ah on the program's block; on error 8 the value is the most paragraphs it can have.
DosResult ResizeProgramBlock(std::uint32_t paragraphs);
std::uint16_t PspSegment();
// Linear addresses of the pool's used top and of the program block's end (the pool is counted
// beyond the first megabyte).
std::uint32_t PoolUsedTop();
std::uint32_t ProgramBlockEnd();
// Conventional memory with a real segment (48h/49h).
DosResult AllocateParagraphs(std::uint16_t paragraphs);
DosResult FreeSegment(std::uint16_t segment);
// Vectors (35h/25h).
FarPtr GetVector(std::uint8_t vector);
void SetVector(std::uint8_t vector, FarPtr address);
// Time and date.
DosTime GetTime();
bool SetTime(const DosTime& time);
DosDate GetDate();
bool SetDate(const DosDate& date);
// Run a program (4Bh): waits for its end; the environment is a copy of the program's own.
DosResult Exec(std::string_view path, std::string_view commandTail);
std::uint8_t ReturnCode();  // 4Dh
// The program.
std::string ProgramPath();
std::vector<std::string> Arguments();
// Files dropped on the host's window, one drop a call, as DOS paths (empty: none). Not a DOS
// function of old: the machine's way to hand a window's drop to the program.
std::vector<std::string> TakeDroppedFiles();
[[noreturn]] void Exit(std::uint8_t code);
}  // namespace dos

// The mouse driver (33h). Its event handler runs as the driver's interrupt calls it; see
// the machine's mouse driver for where that can happen.
namespace mouse {
using EventHandler = MouseEventHandler;
using Status = MouseStatus;
// 00h: FFFFh when a driver is present, 0 when not.
std::uint16_t Reset();
void ShowCursor();                                                      // 01h
void HideCursor();                                                      // 02h
Status GetStatus();                                                     // 03h: buttons and position
void SetPosition(std::int16_t x, std::int16_t y);                       // 04h
void SetHorizontalRange(std::int16_t min, std::int16_t max);            // 07h
void SetVerticalRange(std::int16_t min, std::int16_t max);              // 08h
void SetEventHandler(std::uint16_t mask, EventHandler handler);         // 0Ch
void SetMickeyRatio(std::uint16_t horizontal, std::uint16_t vertical);  // 0Fh
}  // namespace mouse

}  // namespace pc
