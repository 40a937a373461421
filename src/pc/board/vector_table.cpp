/*
 * Gives native code far addresses and finds it again by address, remembering the last hit.
 */
#include "pc/board/vector_table.h"

namespace pc {

FarPtr VectorTable::AddressOf(InterruptHandler handler) {
  auto found = programAddresses_.find(handler);
  if (found != programAddresses_.end()) return found->second;
  const FarPtr address{nextProgramOffset_, kProgramCodeSegment};
  // Handlers are spaced 10h apart: the first gets 1000:0100, the next 1000:0110.
  nextProgramOffset_ = static_cast<std::uint16_t>(nextProgramOffset_ + 0x10);
  programAddresses_.emplace(handler, address);
  code_[address.Raw()] = handler;
  return address;
}

void VectorTable::PlaceBiosCode(FarPtr address, std::function<void()> code) {
  code_[address.Raw()] = std::move(code);
}

const std::function<void()>* VectorTable::CodeAt(FarPtr address) const {
  // Misses are not remembered, so code placed later at an address that failed before is still
  // found.
  if (lastCode_ != nullptr && lastRaw_ == address.Raw()) return lastCode_;
  auto found = code_.find(address.Raw());
  if (found == code_.end()) return nullptr;
  lastRaw_ = address.Raw();
  lastCode_ = &found->second;
  return lastCode_;
}

}  // namespace pc
