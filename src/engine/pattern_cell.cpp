/*
 * Unpacks a four-byte cell of the loaded patterns into separate fields.
 */
#include "engine/pattern_cell.h"

#include "engine/module.h"

PatternCell ReadCell(std::uint16_t offset) {
  if (module.patternData == nullptr || std::size_t{offset} + 4 > module.patternDataBytes) return {};
  const std::uint8_t* bytes = module.patternData + offset;
  PatternCell cell;
  // The sample number is split across two bytes: 0x10 and 0x20 give 18.
  cell.sample = static_cast<std::uint8_t>((bytes[0] & 0x10) | (bytes[2] >> 4));
  cell.period = static_cast<std::uint16_t>((bytes[0] & 0x0F) << 8 | bytes[1]);
  cell.command = static_cast<std::uint8_t>(bytes[2] & 0x0F);
  cell.parameter = bytes[3];
  return cell;
}
