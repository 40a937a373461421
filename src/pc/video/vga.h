#pragma once

#include <cstdint>

#include "pc/board/memory.h"
#include "pc/board/port_bus.h"
#include "pc/board/virtual_time.h"
#include "pc/video/vga_attribute.h"
#include "pc/video/vga_crtc.h"
#include "pc/video/vga_dac.h"
#include "pc/video/vga_memory.h"
#include "pc/video/video_bios.h"

namespace pc {

// The VGA card: its ports, its display memory behind the A000h window, and the part of the
// video BIOS that lives in its ROM (mode tables, default palettes, fonts, overscan).
class Vga : public VideoCard {
 public:
  static constexpr std::uint16_t kAttributePort = 0x3C0;
  static constexpr std::uint16_t kAttributeReadPort = 0x3C1;
  static constexpr std::uint16_t kMiscWritePort = 0x3C2;
  static constexpr std::uint16_t kSequencerIndexPort = 0x3C4;
  static constexpr std::uint16_t kSequencerDataPort = 0x3C5;
  static constexpr std::uint16_t kPelMaskPort = 0x3C6;
  static constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
  static constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
  static constexpr std::uint16_t kDacDataPort = 0x3C9;
  static constexpr std::uint16_t kFeatureReadPort = 0x3CA;
  static constexpr std::uint16_t kMiscReadPort = 0x3CC;
  static constexpr std::uint16_t kGraphicsIndexPort = 0x3CE;
  static constexpr std::uint16_t kGraphicsDataPort = 0x3CF;
  static constexpr std::uint16_t kCrtcIndexPort = 0x3D4;
  static constexpr std::uint16_t kCrtcDataPort = 0x3D5;
  static constexpr std::uint16_t kInputStatus1Port = 0x3DA;

  // Where the ROM keeps its fonts (the card's BIOS at C000h).
  static constexpr std::uint16_t kRomSegment = 0xC000;
  static constexpr std::uint16_t kFont8x8Offset = 0x1000;
  static constexpr std::uint16_t kFont8x14Offset = 0x1800;
  static constexpr std::uint16_t kFont8x16Offset = 0x2600;
  static constexpr std::uint16_t kNoAlternateFontOffset = 0x3600;

  Vga(PortBus& ports, const Clock& clock, Memory& memory);
  ~Vga() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // The CPU's view of display memory (what the program reaches through the A000h window).
  std::uint8_t ReadMemory(std::uint16_t offset) { return memory_.Read(offset); }
  void WriteMemory(std::uint16_t offset, std::uint8_t value) { memory_.Write(offset, value); }

  VgaMemory& planes() { return memory_; }
  const VgaMemory& planes() const { return memory_; }
  VgaAttribute& attribute() { return attribute_; }
  const VgaAttribute& attribute() const { return attribute_; }
  VgaDac& dac() { return dac_; }
  const VgaDac& dac() const { return dac_; }
  VgaCrtc& crtc() { return crtc_; }
  const VgaCrtc& crtc() const { return crtc_; }
  std::uint8_t MiscOutput() const { return misc_; }
  // The machine's memory, where text mode keeps its characters and the ROM its fonts.
  const Memory& SystemMemory() const { return system_; }

  // What the display shows: text, 16 colours in planes, or 256 colours chained.
  enum class Kind { kText, kPlanar, kChained };
  Kind DisplayKind() const;

  // --- VideoCard ---
  void BiosSetMode(std::uint8_t mode) override;
  void BiosSetOverscan(std::uint8_t colour) override;
  FarPtr BiosFont(std::uint8_t selector) const override;

 private:
  std::uint8_t ReadPort(std::uint16_t port);
  void WritePort(std::uint16_t port, std::uint8_t value);
  void InstallRom();

  PortBus& ports_;
  const Clock& clock_;
  Memory& system_;
  VgaMemory memory_;
  VgaAttribute attribute_;
  VgaDac dac_;
  VgaCrtc crtc_;
  std::uint8_t misc_ = 0x67;
  std::uint8_t sequencerIndex_ = 0;
  std::uint8_t graphicsIndex_ = 0;
  std::uint8_t crtcIndex_ = 0;
};

}  // namespace pc
