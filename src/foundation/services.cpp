/*
 * Turns DOS and BIOS results into the program's own conventions. Opening, reading and seeking
 * answer true or false, creating, writing and searching answer a DOS error code, and allocation
 * answers null or segment 0 when it fails. The state kept here is the list of exit steps:
 * AddExitStep orders it and EndProgram runs it before leaving, which is also the path an
 * out-of-memory stop takes. Several BIOS values are read straight from the data area at segment
 * 40h.
 */
#include "foundation/services.h"

#include <algorithm>
#include <array>

#include "pc/program_interface.h"
#include "pc/program_types.h"

namespace {
constexpr std::uint16_t kBiosDataSegment = 0x40;
constexpr std::uint16_t kPspEnvironmentWord = 0x2C;
// An environment block ends within 32 KiB; a block without its closing zero stops there.
constexpr std::uint32_t kEnvironmentLimit = 0x8000;
// The data area constants are linear addresses; taking off the base leaves the offset to use with
// segment 40h.
constexpr std::uint16_t Offset(std::uint32_t linear) {
  return static_cast<std::uint16_t>(linear - pc::bda::kBase);
}

// In the order they were registered; EndProgram runs them from the back.
std::array<void (*)(), 4> exitSteps{};
// Entries below this count are valid; the rest are null and must not be called.
std::size_t exitStepCount = 0;
}  // namespace

bool OpenFile(std::string_view path, std::uint8_t accessMode, std::uint16_t& handle) {
  const pc::DosResult result = pc::dos::Open(path, accessMode);
  if (!result.ok()) return false;
  handle = static_cast<std::uint16_t>(result.value);
  return true;
}

// A request for 100,000 bytes becomes reads of 65,535 and 34,465. A count of 0 succeeds without
// calling DOS. After a failure the file position has moved by whatever was read.
bool ReadBlock(std::uint16_t handle, void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // DOS moves at most 65,535 bytes a call.
  while (count > 0) {
    const auto chunk = static_cast<std::uint16_t>(count > 0xFFFF ? 0xFFFF : count);
    const pc::DosResult result = pc::dos::Read(handle, bytes, chunk);
    if (!result.ok() || result.value != chunk) return false;
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

// Origin 0 counts from the start of the file.
bool SeekFile(std::uint16_t handle, std::uint32_t position) {
  return pc::dos::Seek(handle, 0, static_cast<std::int32_t>(position)).ok();
}

// An answer of 0 can mean the end of the file as well as an error; use ReadBlock where the two
// must not pass as success.
std::uint16_t ReadUpTo(std::uint16_t handle, void* buffer, std::uint16_t count) {
  const pc::DosResult result = pc::dos::Read(handle, buffer, count);
  return result.ok() ? static_cast<std::uint16_t>(result.value) : 0;
}

// Measures by seeking: origin 1 with distance 0 reports the current position, origin 2 reports the
// end, which is the size. The last seek returns to the remembered position, so a caller can ask in
// the middle of reading.
bool FileSize(std::uint16_t handle, std::uint32_t& size) {
  const pc::DosResult here = pc::dos::Seek(handle, 1, 0);
  const pc::DosResult end = pc::dos::Seek(handle, 2, 0);
  if (!here.ok() || !end.ok()) return false;
  size = end.value;
  return pc::dos::Seek(handle, 0, static_cast<std::int32_t>(here.value)).ok();
}

std::uint16_t CreateFile(std::string_view path, std::uint16_t& handle) {
  const pc::DosResult result = pc::dos::Create(path);
  // On failure the caller's handle keeps its old value, so the returned code must be checked
  // first.
  if (result.ok()) handle = static_cast<std::uint16_t>(result.value);
  return result.error;
}

// Splits the data as ReadBlock does and stops at the first chunk that fails; earlier chunks are
// already in the file by then.
std::uint16_t WriteBlock(std::uint16_t handle, const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    const auto chunk = static_cast<std::uint16_t>(count > 0xFFFF ? 0xFFFF : count);
    const pc::DosResult result = pc::dos::Write(handle, bytes, chunk);
    if (!result.ok()) return result.error;
    // DOS writes fewer bytes than asked only when the disk is full.
    if (result.value != chunk) return pc::dos_error::kDiskFull;
    bytes += chunk;
    count -= chunk;
  }
  return pc::dos_error::kNone;
}

void CloseFile(std::uint16_t handle) {
  pc::dos::Close(handle);
}

std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attributes, SearchRecord& record) {
  return pc::dos::FindFirst(pattern, attributes, record.data).error;
}

// Continues the search whose state FindFirst left in the same record, so that call must have
// succeeded first.
std::uint16_t FindNext(SearchRecord& record) {
  return pc::dos::FindNext(record.data).error;
}

std::uint8_t CurrentDrive() {
  return pc::dos::CurrentDrive();
}

std::uint8_t SelectDrive(std::uint8_t drive) {
  return pc::dos::SelectDrive(drive);
}

std::string FullPath(std::string_view name) {
  std::string out;
  // A name DOS cannot expand comes back unchanged, so the answer is not guaranteed to be a full
  // path.
  if (!pc::dos::FullPath(name, out).ok()) return std::string(name);
  return out;
}

void* PoolAllocate(std::size_t bytes) {
  return pc::dos::Allocate(bytes);
}
void PoolFree(void* block) {
  if (block != nullptr) pc::dos::Free(block);
}
std::size_t PoolLargestFree() {
  return pc::dos::LargestFreeBlock();
}

void* PoolAllocateOrStop(std::size_t bytes) {
  void* block = PoolAllocate(bytes);
  // Does not return, so callers of this function need no null check.
  if (block == nullptr) OutOfMemoryStop();
  return block;
}

void OutOfMemoryStop() {
  // What the run-time environment does when its heap overflows; the exit steps give the
  // resident mark back, or no later start would get past the resident check.
  WriteLine("Runtime error 203: out of memory.");
  EndProgram(203);
}

std::uint16_t AllocateConventional(std::uint16_t paragraphs) {
  const pc::DosResult result = pc::dos::AllocateParagraphs(paragraphs);
  // 0 can stand for failure because segment 0 holds the interrupt vectors and is never handed out
  // as a block.
  return result.ok() ? static_cast<std::uint16_t>(result.value) : 0;
}
void FreeConventional(std::uint16_t segment) {
  pc::dos::FreeSegment(segment);
}
std::uint8_t* ConventionalPointer(std::uint32_t linear, std::size_t length) {
  return pc::LinearPointer(linear, length);
}

pc::FarPtr GetInterruptVector(std::uint8_t vector) {
  return pc::dos::GetVector(vector);
}
void SetInterruptVector(std::uint8_t vector, pc::FarPtr address) {
  pc::dos::SetVector(vector, address);
}
void SetInterruptHandler(std::uint8_t vector, pc::InterruptHandler handler) {
  pc::dos::SetVector(vector, pc::HandlerAddress(handler));
}

// Walks the environment as zero-terminated NAME=value entries; an empty entry marks the end.
// Letters a to z are compared as capitals, so "path" finds "PATH=C:\DOS". A variable set to
// nothing and a missing one both answer an empty string.
std::string GetEnv(std::string_view name) {
  const std::uint16_t segment = pc::PeekWord(pc::dos::PspSegment(), kPspEnvironmentWord);
  std::uint32_t at = 0;
  while (at < kEnvironmentLimit && pc::PeekByte(segment, static_cast<std::uint16_t>(at)) != 0) {
    std::string entry;
    while (at < kEnvironmentLimit) {
      const std::uint8_t c = pc::PeekByte(segment, static_cast<std::uint16_t>(at++));
      if (c == 0) break;
      entry += static_cast<char>(c);
    }
    const std::size_t equals = entry.find('=');
    // Comparing lengths first keeps PATH from matching PATHEXT and keeps b[i] inside the name. An
    // entry without an equals sign gives npos, which no name length equals.
    if (equals == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < equals && same; ++i) {
        const char a = entry[i];
        const char b = name[i];
        same = (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
      }
      // For "PATH=C:\DOS" the sign is at 4, so the value starts at 5.
      if (same) return entry.substr(equals + 1);
    }
  }
  return {};
}

// Leaves vectors and memory as they are: a caller that wants the child to meet the old handlers,
// or to have room, must use SwapVectors and SetMemoryTop around it.
bool ExecProgram(std::string_view path, std::string_view commandLine) {
  return pc::dos::Exec(path, commandLine).ok();
}

std::string ProgramPath() {
  return pc::dos::ProgramPath();
}
std::size_t ArgumentCount() {
  return pc::dos::Arguments().size();
}
std::string Argument(std::size_t index) {
  const auto arguments = pc::dos::Arguments();
  // Index 0 and indexes past the last argument answer an empty string, which FirstArgument relies
  // on when there are none.
  return index >= 1 && index <= arguments.size() ? arguments[index - 1] : std::string();
}
std::vector<std::string> TakeDroppedFiles() {
  return pc::dos::TakeDroppedFiles();
}
std::string FirstArgument() {
  return Argument(1);
}

bool SetSystemTime(int hours, int minutes, int seconds, int hundredths) {
  return pc::dos::SetTime(pc::DosTime{hours, minutes, seconds, hundredths});
}
bool SetSystemDate(int year, int month, int day) {
  return pc::dos::SetDate(pc::DosDate{year, month, day});
}

void WriteText(std::string_view text) {
  pc::dos::WriteText(text);
}
void WriteLine(std::string_view text) {
  pc::dos::WriteText(text);
  pc::dos::WriteText("\r\n");
}
std::uint8_t ReadConsoleKey() {
  return pc::dos::ReadCharacter();
}
bool ConsoleKeyWaiting() {
  return pc::dos::CharacterWaiting();
}
void EndProgram(std::uint8_t exitCode) {
  // Counts down with i - 1 as the index because an unsigned i could never fall below 0 to end the
  // loop. The steps must run before Exit, which does not come back.
  for (std::size_t i = exitStepCount; i > 0; --i) exitSteps[i - 1]();
  pc::dos::Exit(exitCode);
}

void AddExitStep(void (*step)()) {
  const auto end = exitSteps.begin() + exitStepCount;
  const auto found = std::find(exitSteps.begin(), end, step);
  if (found != end) {
    // Moves the known step to the back and shifts the later ones forward: A B C with A added again
    // becomes B C A. The count stays the same, so each step is held once.
    std::rotate(found, found + 1, end);
    return;
  }
  if (exitStepCount < exitSteps.size()) exitSteps[exitStepCount++] = step;
}

void BiosSetVideoMode(std::uint8_t mode) {
  pc::bios::SetVideoMode(mode);
}
const std::uint8_t* RomFont(std::uint8_t selector, std::size_t bytes) {
  // The pointer refers to the machine's own memory, so it must not be freed.
  return pc::LinearPointer(pc::bios::GetFontInfo(selector).glyphs.Linear(), bytes);
}
void SetOverscanColour(std::uint8_t colour) {
  pc::bios::SetOverscan(colour);
}
void SetTextCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  pc::bios::SetCursorShape(startLine, endLine);
}

bool KeyBufferEmpty() {
  // The keyboard buffer is a ring: equal head and tail mean no key is waiting.
  return pc::PeekWord(kBiosDataSegment, Offset(pc::bda::kKeyboardHead)) ==
         pc::PeekWord(kBiosDataSegment, Offset(pc::bda::kKeyboardTail));
}
// The count advances about 18.2 times a second and starts again at midnight, so a difference taken
// across midnight needs care.
std::uint32_t BiosTickCount() {
  return pc::PeekLong(kBiosDataSegment, Offset(pc::bda::kTimerTicks));
}
std::uint8_t BiosVideoMode() {
  return pc::PeekByte(kBiosDataSegment, Offset(pc::bda::kVideoMode));
}
std::uint16_t BiosColumns() {
  return pc::PeekWord(kBiosDataSegment, Offset(pc::bda::kColumns));
}
// Every number other than 1 reads the second port's entry.
std::uint16_t BiosParallelPort(int number) {
  return pc::PeekWord(kBiosDataSegment,
                      Offset(number == 1 ? pc::bda::kLpt1Port : pc::bda::kLpt2Port));
}
