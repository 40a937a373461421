/*
 * Keeps two separate accounts of memory. The pool takes its blocks from the host heap and only
 * counts their bytes, with used_ never above capacity_; the program's block is the image plus that
 * capacity, and must stay within limitBytes_ less what resident programs hold. Conventional memory
 * is a list of blocks in address order, without gaps, which allocation splits and Merge joins
 * again.
 */
#include "pc/dos/dos_memory.h"

#include <algorithm>
#include <new>

namespace pc {

DosMemory::DosMemory(std::size_t poolBytes)
    : capacity_(poolBytes), limitBytes_(kImageBytes + poolBytes) {
  // One free block of 0xA000 - 0x2000 = 0x8000 paragraphs, 512 KB. Later blocks are cut from it,
  // which is why neighbours in the list are neighbours in memory.
  conventional_.push_back(
      Block{kFirstConventionalSegment,
            static_cast<std::uint16_t>(kConventionalEnd - kFirstConventionalSegment), false});
}

void* DosMemory::Allocate(std::size_t bytes) {
  // A request for nothing still gets an address of its own, counted as one byte.
  if (bytes == 0) bytes = 1;
  // Written as a subtraction because used_ + bytes could wrap for a huge request.
  if (bytes > capacity_ - used_) return nullptr;
  std::unique_ptr<std::uint8_t[]> storage(new (std::nothrow) std::uint8_t[bytes]());
  if (!storage) return nullptr;
  // Taken before the storage is moved into the map, where it is also the key that Free looks up.
  void* address = storage.get();
  pool_.emplace(address, std::make_pair(std::move(storage), bytes));
  used_ += bytes;
  return address;
}

void DosMemory::Free(void* block) {
  auto found = pool_.find(block);
  // A null or unknown pointer, or one already freed, changes nothing.
  if (found == pool_.end()) return;
  used_ -= found->second.second;
  pool_.erase(found);
}

std::size_t DosMemory::LargestFreeBlock() const {
  // The pool is counted rather than laid out, so free bytes do not break into pieces and all of
  // them make one block.
  return capacity_ - used_;
}

DosResult DosMemory::ResizeProgramBlock(std::uint32_t paragraphs) {
  const std::size_t bytes = static_cast<std::size_t>(paragraphs) * 16;
  const std::size_t most = limitBytes_ - heldAbove_;
  if (bytes > most)
    return DosResult{dos_error::kInsufficientMemory, static_cast<std::uint32_t>(most / 16)};
  // Shrinking stops at the bytes in use. This also keeps the subtraction below from wrapping:
  // 10240 paragraphs are 163840 bytes, and less the image's 98304 they leave a pool of 65536.
  if (bytes < kImageBytes + used_) return DosResult::Fail(dos_error::kInsufficientMemory);
  capacity_ = bytes - kImageBytes;
  return DosResult::Ok();
}

std::uint32_t DosMemory::PoolUsedTop() const {
  // A counted address, not a host one: with an empty pool it is 0x8000 + 0x18000 = 0x20000.
  return static_cast<std::uint32_t>(kPspSegment * 16u + kImageBytes + used_);
}

std::uint32_t DosMemory::ProgramBlockEnd() const {
  return static_cast<std::uint32_t>(kPspSegment * 16u + kImageBytes + capacity_);
}

std::size_t DosMemory::FreeAboveProgramBlock() const {
  const std::size_t block = kImageBytes + capacity_;
  const std::size_t most = limitBytes_ - heldAbove_;
  return most > block ? most - block : 0;
}

void DosMemory::KeepAbove(std::size_t bytes) {
  // Cut to what is free, so that the held memory cannot reach down into the program's block.
  heldAbove_ += std::min(bytes, FreeAboveProgramBlock());
}

std::uint32_t DosMemory::ProgramBlockParagraphs() const {
  // Rounds up, so a part of a paragraph counts as a whole one.
  return static_cast<std::uint32_t>((kImageBytes + capacity_ + 15) / 16);
}

DosResult DosMemory::AllocateParagraphs(std::uint16_t paragraphs) {
  std::uint16_t largest = 0;
  for (std::size_t i = 0; i < conventional_.size(); ++i) {
    Block& block = conventional_[i];
    if (block.used) continue;
    // Noted for every free block passed over, so a failed search ends with the true largest.
    largest = std::max(largest, block.paragraphs);
    if (block.paragraphs < paragraphs || paragraphs == 0) continue;
    // First fit, taking the block's low end: 0x100 paragraphs from the untouched list give segment
    // 0x2000 and leave 0x7F00 free at 0x2100.
    const std::uint16_t segment = block.segment;
    if (block.paragraphs > paragraphs) {
      const Block rest{static_cast<std::uint16_t>(segment + paragraphs),
                       static_cast<std::uint16_t>(block.paragraphs - paragraphs), false};
      // The block is changed before the insert, which may move the vector's storage and leave this
      // reference dangling.
      block.paragraphs = paragraphs;
      block.used = true;
      conventional_.insert(conventional_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    } else {
      block.used = true;
    }
    return DosResult::Ok(segment);
  }
  return DosResult{dos_error::kInsufficientMemory, largest};
}

DosResult DosMemory::FreeSegment(std::uint16_t segment) {
  for (Block& block : conventional_) {
    if (block.segment == segment && block.used) {
      block.used = false;
      Merge();
      return DosResult::Ok();
    }
  }
  return DosResult::Fail(dos_error::kInvalidBlock);
}

DosResult DosMemory::ResizeSegment(std::uint16_t segment, std::uint16_t paragraphs) {
  for (std::size_t i = 0; i < conventional_.size(); ++i) {
    Block& block = conventional_[i];
    if (block.segment != segment || !block.used) continue;
    // A used block of 0x100 paragraphs with 0x200 free after it can have up to 0x300. Asking for
    // more returns that figure before anything has changed.
    std::uint32_t available = block.paragraphs;
    if (i + 1 < conventional_.size() && !conventional_[i + 1].used) {
      available += conventional_[i + 1].paragraphs;
    }
    if (paragraphs > available) return DosResult{dos_error::kInsufficientMemory, available};
    block.used = false;
    Merge();
    // Merging may have joined the block with the free one after it; split again.
    for (std::size_t j = 0; j < conventional_.size(); ++j) {
      Block& merged = conventional_[j];
      if (merged.segment != segment) continue;
      if (merged.paragraphs > paragraphs) {
        const Block rest{static_cast<std::uint16_t>(segment + paragraphs),
                         static_cast<std::uint16_t>(merged.paragraphs - paragraphs), false};
        merged.paragraphs = paragraphs;
        conventional_.insert(conventional_.begin() + static_cast<std::ptrdiff_t>(j) + 1, rest);
      }
      conventional_[j].used = true;
      break;
    }
    return DosResult::Ok(segment);
  }
  return DosResult::Fail(dos_error::kInvalidBlock);
}

void DosMemory::Merge() {
  for (std::size_t i = 0; i + 1 < conventional_.size();) {
    if (!conventional_[i].used && !conventional_[i + 1].used) {
      // The index stays put after a join, so a run of three free blocks becomes one. The sum fits
      // 16 bits, as the whole list spans 0x8000 paragraphs.
      conventional_[i].paragraphs =
          static_cast<std::uint16_t>(conventional_[i].paragraphs + conventional_[i + 1].paragraphs);
      conventional_.erase(conventional_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

}  // namespace pc
