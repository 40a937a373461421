/*
 * Forwards the program's port, memory, interrupt, BIOS, DOS and mouse requests to the machine that
 * CurrentMachine() returns, and keeps no state of its own. There are two ways in. Processor,
 * memory and display calls use M(), which only looks the machine up, while BIOS, DOS and mouse
 * calls use Service(), which passes a service point before the subsystem does its work. A function
 * moved from one route to the other changes when host input can reach the program, even though its
 * result looks the same.
 */
#include "pc/program_interface.h"

#include "pc/machine.h"

namespace pc {

namespace {
Machine& M() {
  // Looked up on each call rather than cached, so a change of current machine takes effect at the
  // next call.
  return CurrentMachine();
}
// A service call: a delivery point where host input may arrive too.
Machine& Service() {
  Machine& machine = CurrentMachine();
  // Must come before the subsystem is used: a key or mouse event delivered here can then already
  // be seen by the request that follows.
  machine.ServicePoint();
  return machine;
}
}  // namespace

// Goes through M(), so host input is not let in here; a device sequence such as index write, then
// data read, is not split by it.
std::uint8_t In(std::uint16_t port) {
  return M().In(port);
}
void Out(std::uint16_t port, std::uint8_t value) {
  M().Out(port, value);
}
void Cli() {
  M().Cli();
}
void Sti() {
  M().Sti();
}
bool InterruptsEnabled() {
  return M().InterruptsEnabled();
}
void Halt() {
  M().Halt();
}
void ChargeCpu(TimeNs cost) {
  M().ChargeCpu(cost);
}
void ChargeMixing(std::uint32_t channelFrames) {
  Machine& machine = M();
  // With the cost model off nothing is charged. With it on, 200 frames at a cost of 30 a frame
  // charge 6,000 ns; a stereo mix counts both its channels in channelFrames.
  if (machine.CpuCostModel()) machine.ChargeCpu(channelFrames * machine.MixFrameCost());
}

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
  // FarPtr takes the offset first, the reverse of this function's parameters; both are 16 bits
  // wide, so a swap would compile unnoticed. 0040h:0017h gives 00417h, and FFFFh:0010h wraps at
  // one megabyte to 0.
  return M().memory().Read8(FarPtr{offset, segment}.Linear());
}
std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
  // Linear() wraps the address of the first byte; the second byte's address is left to Read16.
  return M().memory().Read16(FarPtr{offset, segment}.Linear());
}
std::uint32_t PeekLong(std::uint16_t segment, std::uint16_t offset) {
  return M().memory().Read32(FarPtr{offset, segment}.Linear());
}
void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  M().memory().Write8(FarPtr{offset, segment}.Linear(), value);
}
void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  M().memory().Write16(FarPtr{offset, segment}.Linear(), value);
}
// Takes a linear address as it is, without the 20-bit wrap of the segmented calls, so callers must
// test for null before using the pointer.
std::uint8_t* LinearPointer(std::uint32_t linear, std::size_t length) {
  return M().memory().Pointer(linear, length);
}

std::uint8_t ReadVideo(std::uint16_t offset) {
  // The offset goes to the VGA model instead of memory(), because even a read changes the card's
  // latches and so affects a later write.
  return M().vga().ReadMemory(offset);
}
void WriteVideo(std::uint16_t offset, std::uint8_t value) {
  M().vga().WriteMemory(offset, value);
}

FarPtr HandlerAddress(InterruptHandler handler) {
  // Gives a native function an address that fits in an interrupt vector: the result can go to
  // SetVector, be read back with GetVector and be run with CallFar.
  return M().vectors().AddressOf(handler);
}
void CallFar(FarPtr address) {
  M().CallFar(address);
}

namespace bios {
std::uint16_t ReadKey() {
  return Service().bios().ReadKey();
}
std::optional<std::uint16_t> PeekKey() {
  // An empty result means no key is waiting. A loop that polls here passes a service point at each
  // turn, so host input can arrive while it spins.
  return Service().bios().PeekKey();
}
void SetVideoMode(std::uint8_t mode) {
  Service().video().SetMode(mode);
}
std::uint8_t VideoMode() {
  return Service().video().Mode();
}
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  Service().video().SetCursorShape(startLine, endLine);
}
FontInfo GetFontInfo(std::uint8_t selector) {
  return Service().video().GetFontInfo(selector);
}
void SetOverscan(std::uint8_t colour) {
  Service().video().SetOverscan(colour);
}
}  // namespace bios

namespace dos {
void WriteText(std::string_view text) {
  Service().dos().WriteConsole(text);
}
std::uint8_t ReadCharacter() {
  return Service().dos().ReadCharacter();
}
bool CharacterWaiting() {
  return Service().dos().CharacterWaiting();
}

DosResult Open(std::string_view path, std::uint8_t accessMode) {
  return Service().dos().files().Open(path, accessMode);
}
DosResult Create(std::string_view path) {
  return Service().dos().files().Create(path);
}
DosResult Close(std::uint16_t handle) {
  return Service().dos().files().Close(handle);
}
DosResult Write(std::uint16_t handle, const void* buffer, std::uint16_t count) {
  // The count is 16 bits wide, so one call moves at most 65,535 bytes; larger buffers need several
  // calls.
  return Service().dos().files().Write(handle, static_cast<const std::uint8_t*>(buffer), count);
}
DosResult Read(std::uint16_t handle, void* buffer, std::uint16_t count) {
  return Service().dos().files().Read(handle, static_cast<std::uint8_t*>(buffer), count);
}
DosResult Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) {
  return Service().dos().files().Seek(handle, origin, offset);
}
DosResult FindFirst(std::string_view pattern, std::uint8_t attributes, DosFindData& data) {
  // The search's state lives in `data`, so the same object must be handed to FindNext, unchanged,
  // until the search ends.
  return Service().dos().files().FindFirst(pattern, attributes, data);
}
DosResult FindNext(DosFindData& data) {
  return Service().dos().files().FindNext(data);
}
std::uint8_t CurrentDrive() {
  return Service().dos().files().CurrentDrive();
}
std::uint8_t SelectDrive(std::uint8_t drive) {
  // Holding the file system lets one service point cover both the selection and the count.
  DosFileSystem& files = Service().dos().files();
  files.SelectDrive(drive);
  // The count is returned whatever drive was asked for, so it does not tell whether the selection
  // took effect; CurrentDrive does.
  return files.DriveCount();
}
DosResult CurrentDirectory(std::uint8_t drive, std::string& out) {
  return Service().dos().files().CurrentDirectory(drive, out);
}
DosResult ChangeDirectory(std::string_view path) {
  return Service().dos().files().ChangeDirectory(path);
}
DosResult FullPath(std::string_view path, std::string& out) {
  return Service().dos().files().FullPath(path, out);
}

void* Allocate(std::size_t bytes) {
  return Service().dos().memory().Allocate(bytes);
}
void Free(void* block) {
  Service().dos().memory().Free(block);
}
std::size_t LargestFreeBlock() {
  return Service().dos().memory().LargestFreeBlock();
}
DosResult ResizeProgramBlock(std::uint32_t paragraphs) {
  return Service().dos().memory().ResizeProgramBlock(paragraphs);
}
std::uint16_t PspSegment() {
  // A constant of the class: no machine is looked up and no service point is passed.
  return DosMemory::kPspSegment;
}
std::uint32_t PoolUsedTop() {
  return Service().dos().memory().PoolUsedTop();
}
std::uint32_t ProgramBlockEnd() {
  return Service().dos().memory().ProgramBlockEnd();
}
DosResult AllocateParagraphs(std::uint16_t paragraphs) {
  return Service().dos().memory().AllocateParagraphs(paragraphs);
}
DosResult FreeSegment(std::uint16_t segment) {
  return Service().dos().memory().FreeSegment(segment);
}

FarPtr GetVector(std::uint8_t vector) {
  return Service().dos().GetVector(vector);
}
void SetVector(std::uint8_t vector, FarPtr address) {
  // Replaces the old address without returning it; a program that wants to chain or restore must
  // call GetVector first.
  Service().dos().SetVector(vector, address);
}

DosTime GetTime() {
  return Service().dos().GetTime();
}
bool SetTime(const DosTime& time) {
  return Service().dos().SetTime(time);
}
DosDate GetDate() {
  return Service().dos().GetDate();
}
bool SetDate(const DosDate& date) {
  return Service().dos().SetDate(date);
}

DosResult Exec(std::string_view path, std::string_view commandTail) {
  // One reference serves both the launcher and the environment, so a single service point precedes
  // the run.
  Dos& dos = Service().dos();
  return dos.exec().Run(path, commandTail, dos.environment());
}
std::uint8_t ReturnCode() {
  return Service().dos().exec().ReturnCode();
}

std::string ProgramPath() {
  return Service().dos().ProgramPath();
}
std::vector<std::string> Arguments() {
  return Service().dos().Arguments();
}
std::vector<std::string> TakeDroppedFiles() {
  return Service().dos().TakeDroppedFiles();
}
void Exit(std::uint8_t code) {
  // The header declares Exit as noreturn, so Terminate must leave by another way than returning;
  // coming back here would be undefined behaviour.
  Service().dos().Terminate(code);
}
}  // namespace dos

namespace mouse {
std::uint16_t Reset() {
  return Service().mouse().Reset();
}
void ShowCursor() {
  Service().mouse().ShowCursor();
}
void HideCursor() {
  Service().mouse().HideCursor();
}
Status GetStatus() {
  return Service().mouse().GetStatus();
}
void SetPosition(std::int16_t x, std::int16_t y) {
  Service().mouse().SetPosition(x, y);
}
void SetHorizontalRange(std::int16_t min, std::int16_t max) {
  Service().mouse().SetHorizontalRange(min, max);
}
void SetVerticalRange(std::int16_t min, std::int16_t max) {
  Service().mouse().SetVerticalRange(min, max);
}
void SetEventHandler(std::uint16_t mask, EventHandler handler) {
  // The handler is a plain function pointer without a context argument, so any state it needs must
  // be reachable globally.
  Service().mouse().SetEventHandler(mask, handler);
}
void SetMickeyRatio(std::uint16_t horizontal, std::uint16_t vertical) {
  Service().mouse().SetMickeyRatio(horizontal, vertical);
}
}  // namespace mouse

}  // namespace pc
