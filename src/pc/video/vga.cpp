/*
 * Joins the parts of the VGA to the CPU's ports. All port ranges lead to one ReadPort and one
 * WritePort, which pass each access to the attribute controller, DAC, CRTC or display memory. The
 * sequencer, graphics and CRTC registers are reached in two steps: the index port stores a number
 * here, and the data port then acts on the register it names. DisplayKind derives the kind of
 * picture from the registers as they stand.
 */
#include "pc/video/vga.h"

#include <algorithm>

#include "pc/video/rom_fonts.h"

namespace pc {

Vga::Vga(PortBus& ports, const Clock& clock, Memory& memory)
    : ports_(ports), clock_(clock), system_(memory) {
  // The range 3C0h to 3CCh also covers ports without a case of their own; those read as FFh and
  // ignore writes.
  ports_.Map(
      kAttributePort, kMiscReadPort, [this](std::uint16_t port) { return ReadPort(port); },
      [this](std::uint16_t port, std::uint8_t value) { WritePort(port, value); });
  ports_.Map(
      kGraphicsIndexPort, kGraphicsDataPort, [this](std::uint16_t port) { return ReadPort(port); },
      [this](std::uint16_t port, std::uint8_t value) { WritePort(port, value); });
  ports_.Map(
      kCrtcIndexPort, kCrtcDataPort, [this](std::uint16_t port) { return ReadPort(port); },
      [this](std::uint16_t port, std::uint8_t value) { WritePort(port, value); });
  ports_.Map(
      kInputStatus1Port, kInputStatus1Port, [this](std::uint16_t port) { return ReadPort(port); },
      [this](std::uint16_t port, std::uint8_t value) { WritePort(port, value); });
  InstallRom();
  BiosSetMode(3);  // what the power-on self test leaves
}

Vga::~Vga() {
  // The handlers capture this, so each range mapped by the constructor has to be unmapped here.
  ports_.Unmap(kAttributePort, kMiscReadPort);
  ports_.Unmap(kGraphicsIndexPort, kGraphicsDataPort);
  ports_.Unmap(kCrtcIndexPort, kCrtcDataPort);
  ports_.Unmap(kInputStatus1Port, kInputStatus1Port);
}

void Vga::InstallRom() {
  const std::uint32_t base = FarPtr{0, kRomSegment}.Linear();
  system_.Write8(base, 0x55);  // option ROM signature and size in 512-byte blocks
  system_.Write8(base + 1, 0xAA);
  // 40h blocks of 512 bytes make 32 KB, enough to cover the fonts and the word after them.
  system_.Write8(base + 2, 0x40);
  auto copy = [&](std::uint16_t offset, const auto& font) {
    std::uint8_t* target = system_.Pointer(base + offset, font.size());
    std::copy(font.begin(), font.end(), target);
  };
  // The fonts lie end to end: 1000h + 800h is 1800h, plus E00h is 2600h, plus 1000h is 3600h,
  // where the empty table sits. A larger font would overwrite what follows it.
  copy(kFont8x8Offset, kRomFont8x8);
  copy(kFont8x14Offset, kRomFont8x14);
  copy(kFont8x16Offset, kRomFont8x16);
  system_.Write16(base + kNoAlternateFontOffset, 0);  // an empty table of replacement glyphs
}

std::uint8_t Vga::ReadPort(std::uint16_t port) {
  switch (port) {
    case kAttributePort:
      return attribute_.ReadIndex();
    case kAttributeReadPort:
      return attribute_.ReadData();
    case kMiscWritePort:
      // This port differs by direction: writes set the miscellaneous output, which reads back at
      // 3CCh instead.
      return 0x10;  // input status 0: the monitor sense line says colour
    case kSequencerIndexPort:
      return sequencerIndex_;
    case kSequencerDataPort:
      return memory_.Sequencer(sequencerIndex_);
    case kPelMaskPort:
      return dac_.PelMask();
    case kDacReadIndexPort:
      return dac_.State();
    case kDacWriteIndexPort:
      return dac_.WriteIndex();
    case kDacDataPort:
      return dac_.ReadData();
    case kFeatureReadPort:
      return 0;
    case kMiscReadPort:
      return misc_;
    case kGraphicsIndexPort:
      return graphicsIndex_;
    case kGraphicsDataPort:
      return memory_.Graphics(graphicsIndex_);
    case kCrtcIndexPort:
      return crtcIndex_;
    case kCrtcDataPort:
      return crtc_.Register(crtcIndex_);
    case kInputStatus1Port:
      // Reading the status makes the next write to 3C0h an index. Programs do this first because
      // they cannot tell which half of the pair the port expects.
      attribute_.ResetFlipFlop();
      return crtc_.InputStatus1(clock_.Now());
    default:
      return 0xFF;
  }
}

void Vga::WritePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kAttributePort:
      attribute_.Write(value);
      break;
    case kMiscWritePort:
      misc_ = value;
      break;
    case kSequencerIndexPort:
      sequencerIndex_ = value & 0x07;
      break;
    case kSequencerDataPort:
      memory_.SetSequencer(sequencerIndex_, value);
      break;
    case kPelMaskPort:
      dac_.SetPelMask(value);
      break;
    case kDacReadIndexPort:
      dac_.SetReadIndex(value);
      break;
    case kDacWriteIndexPort:
      dac_.SetWriteIndex(value);
      break;
    case kDacDataPort:
      dac_.WriteData(value);
      break;
    case kGraphicsIndexPort:
      graphicsIndex_ = value & 0x0F;
      break;
    case kGraphicsDataPort:
      memory_.SetGraphics(graphicsIndex_, value);
      break;
    case kCrtcIndexPort:
      // Only five bits are kept, so writing 2Ch selects register 0Ch.
      crtcIndex_ = value & 0x1F;
      break;
    case kCrtcDataPort:
      crtc_.SetRegister(crtcIndex_, value);
      break;
    default:  // 3C1h and the feature control at 3DAh take nothing
      break;
  }
}

// The graphics bit is tested first, because the 256-colour bit only matters once text mode is
// ruled out.
Vga::Kind Vga::DisplayKind() const {
  if ((memory_.Graphics(VgaMemory::kGcMiscellaneous) & 0x01) == 0) return Kind::kText;
  if (attribute_.Register(VgaAttribute::kModeControl) & 0x40) return Kind::kChained;
  return Kind::kPlanar;
}

}  // namespace pc
