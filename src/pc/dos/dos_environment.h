#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/board/memory.h"

namespace pc {

// The DOS environment: NAME=value strings, names upper case, in the order they were set. A
// program finds its copy through word 2Ch of its program segment prefix.
class DosEnvironment {
 public:
  // A block holds at most this much (the strings, their zeros and the closing zero).
  static constexpr std::size_t kBlockBytes = 4096;

  std::optional<std::string> Get(std::string_view name) const;
  // An empty value removes the name. False (nothing changed) when the block would overflow.
  bool Set(std::string_view name, std::string_view value);
  const std::vector<std::string>& Entries() const { return entries_; }
  // Entries without a name or an '=' are left out.
  void Replace(const std::vector<std::string>& entries);

  // Writes the block (each string and a zero, then a zero) at `segment`:0.
  void WriteBlock(Memory& memory, std::uint16_t segment) const;
  std::size_t BlockSize() const;

 private:
  std::vector<std::string> entries_;
};

}  // namespace pc
