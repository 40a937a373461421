/*
 * Keeps the variables as one ordered list of NAME=value strings and lays them out as a block in
 * the machine's memory. Entries come in through Set, which upper-cases the name and refuses a
 * change that would outgrow the block. Replace goes through Set as well, so both rules hold there
 * too.
 */
#include "pc/dos/dos_environment.h"

#include "pc/dos/files/dos_names.h"

namespace pc {

namespace {
std::string_view NameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}
}  // namespace

std::optional<std::string> DosEnvironment::Get(std::string_view name) const {
  const std::string wanted = ToUpperAscii(name);
  for (const std::string& entry : entries_) {
    if (NameOf(entry) == wanted) return entry.substr(wanted.size() + 1);
  }
  return std::nullopt;
}

bool DosEnvironment::Set(std::string_view name, std::string_view value) {
  const std::string upper = ToUpperAscii(name);
  std::vector<std::string> changed;
  for (const std::string& entry : entries_) {
    if (NameOf(entry) != upper) changed.push_back(entry);
  }
  // The loop above left the old entry out, so a name that is set again moves to the end.
  if (!value.empty()) changed.push_back(upper + "=" + std::string(value));
  std::vector<std::string> before = std::move(entries_);
  // BlockSize measures entries_, so the new list goes in first and the old one comes back if it is
  // too big.
  entries_ = std::move(changed);
  if (BlockSize() <= kBlockBytes) return true;
  entries_ = std::move(before);
  return false;
}

void DosEnvironment::Replace(const std::vector<std::string>& entries) {
  entries_.clear();
  for (const std::string& entry : entries) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    Set(std::string_view(entry).substr(0, equals), std::string_view(entry).substr(equals + 1));
  }
}

std::size_t DosEnvironment::BlockSize() const {
  // Starts with the closing zero: A=B alone takes 1 + 3 + 1 = 5 bytes.
  std::size_t bytes = 1;
  for (const std::string& entry : entries_) bytes += entry.size() + 1;
  return bytes;
}

void DosEnvironment::WriteBlock(Memory& memory, std::uint16_t segment) const {
  std::uint32_t at = static_cast<std::uint32_t>(segment) << 4;
  for (const std::string& entry : entries_) {
    for (char c : entry) memory.Write8(at++, static_cast<std::uint8_t>(c));
    memory.Write8(at++, 0);
  }
  memory.Write8(at, 0);
}

}  // namespace pc
