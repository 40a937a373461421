#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pc/program_types.h"

namespace pc {

// DOS memory: the program's memory pool, backed by the host heap and counted against the
// program's memory block so that the free space it reports is the truth; and blocks of
// conventional memory with real segments (function 48h) for buffers that hardware reads by DMA.
class DosMemory {
 public:
  static constexpr std::uint16_t kPspSegment = 0x0800;
  static constexpr std::uint16_t kFirstConventionalSegment = 0x2000;
  static constexpr std::uint16_t kConventionalEnd = 0xA000;
  // The program's code and data below its pool.
  static constexpr std::size_t kImageBytes = 0x18000;

  explicit DosMemory(std::size_t poolBytes);

  // Pool blocks stay put until freed; null when the pool has no room.
  void* Allocate(std::size_t bytes);
  void Free(void* block);
  std::size_t LargestFreeBlock() const;
  std::size_t Used() const { return used_; }
  std::size_t PoolCapacity() const { return capacity_; }

  // Function 4Ah on the program's block: the pool ends where the block ends. Fails, keeping the
  // block, with error 8 when the pool's blocks would not fit or the memory above is not free;
  // the value is then the most paragraphs the block can have.
  DosResult ResizeProgramBlock(std::uint32_t paragraphs);
  std::uint32_t ProgramBlockParagraphs() const;
  // Linear addresses: the first byte above the pool's blocks, and the block's end. The pool is
  // counted on beyond the first megabyte, so they need more than a segment and an offset.
  std::uint32_t PoolUsedTop() const;
  std::uint32_t ProgramBlockEnd() const;
  // What a child program started now would get: the memory above the program's block.
  std::size_t FreeAboveProgramBlock() const;
  // All the memory there is: the block at its largest.
  std::size_t TotalBytes() const { return limitBytes_; }
  // A program that stays resident (function 31h) keeps this much directly above the block.
  void KeepAbove(std::size_t bytes);

  // Functions 48h, 49h, 4Ah on conventional memory. On failure with error 8 the value is the
  // largest block available, in paragraphs.
  DosResult AllocateParagraphs(std::uint16_t paragraphs);
  DosResult FreeSegment(std::uint16_t segment);
  DosResult ResizeSegment(std::uint16_t segment, std::uint16_t paragraphs);

 private:
  struct Block {
    std::uint16_t segment;
    std::uint16_t paragraphs;
    bool used;
  };
  void Merge();

  std::size_t capacity_;
  // The most the program's block can span, and what resident programs hold at its top.
  std::size_t limitBytes_;
  std::size_t heldAbove_ = 0;
  std::size_t used_ = 0;
  std::map<void*, std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> pool_;
  std::vector<Block> conventional_;
};

}  // namespace pc
