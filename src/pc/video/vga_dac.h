#pragma once

#include <array>
#include <cstdint>

namespace pc {

// One colour of the DAC: 6-bit components, as the card keeps them.
struct DacColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const DacColour&) const = default;
};

// The VGA's DAC: 256 colours of 6-bit red, green and blue. Writes start at the index given to
// 3C8h, reads at the one given to 3C7h; every third component moves the index on by one.
class VgaDac {
 public:
  void SetWriteIndex(std::uint8_t index);  // 3C8h
  void SetReadIndex(std::uint8_t index);   // 3C7h
  void WriteData(std::uint8_t value);      // 3C9h
  std::uint8_t ReadData();                 // 3C9h
  std::uint8_t WriteIndex() const { return writeIndex_; }
  // 3C7h read: 0 after a write index was set, 3 after a read index.
  std::uint8_t State() const { return reading_ ? 3 : 0; }

  std::uint8_t PelMask() const { return pelMask_; }
  void SetPelMask(std::uint8_t mask) { pelMask_ = mask; }

  const DacColour& Entry(int index) const { return entries_[index & 0xFF]; }
  void SetEntry(int index, DacColour colour);

 private:
  std::array<DacColour, 256> entries_{};
  std::uint8_t writeIndex_ = 0;
  std::uint8_t readIndex_ = 0;
  std::array<std::uint8_t, 3> pending_{};
  int component_ = 0;
  bool reading_ = false;
  std::uint8_t pelMask_ = 0xFF;
};

}  // namespace pc
