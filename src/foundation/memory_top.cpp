/*
 * Tracks where the memory pool ends while the program's DOS block shrinks and grows. InitPoolEnd
 * must run first, since SetMemoryTop only ever lowers the recorded end.
 */
#include "foundation/memory_top.h"

#include "pc/program_interface.h"

namespace {
std::uint32_t poolEnd = 0;

// Rounds up and counts from the PSP: address 12345h with the PSP at 1000h gives 1235h - 1000h =
// 235h paragraphs.
std::uint32_t Paragraphs(std::uint32_t address) {
  return (address + 15) / 16 - pc::dos::PspSegment();
}
}  // namespace

void InitPoolEnd() {
  poolEnd = pc::dos::ProgramBlockEnd();
}

std::uint32_t PoolUsedTop() {
  return pc::dos::PoolUsedTop();
}

std::uint32_t PoolEnd() {
  return poolEnd;
}

bool SetMemoryTop(std::uint32_t address) {
  const pc::DosResult resized = pc::dos::ResizeProgramBlock(Paragraphs(address));
  if (resized.ok()) return true;
  // Assuming success here would leave the pool counting memory another program holds.
  if (resized.error == pc::dos_error::kInsufficientMemory && resized.value != 0) {
    // The failed call reported the largest size available, so this second request asks for exactly
    // that.
    pc::dos::ResizeProgramBlock(resized.value);
  }
  if (pc::dos::ProgramBlockEnd() < poolEnd) poolEnd = pc::dos::ProgramBlockEnd();
  return false;
}
