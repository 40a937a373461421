#include "pc/video/vga_crtc.h"

namespace pc {

void VgaCrtc::SetRegister(std::uint8_t index, std::uint8_t value) {
  if (index >= kRegisters) return;
  // Bit 7 of the retrace end register protects registers 0..7 (except the line compare bit).
  const bool locked = (regs_[kVerticalRetraceEnd] & 0x80) != 0;
  if (locked && index <= 7) {
    if (index == kOverflow) regs_[index] = (regs_[index] & ~0x10) | (value & 0x10);
    return;
  }
  regs_[index] = value;
}

int VgaCrtc::ScanLinesPerRow() const {
  const std::uint8_t maxScan = regs_[kMaxScanLine];
  return ((maxScan & 0x1F) + 1) * ((maxScan & 0x80) ? 2 : 1);
}

VgaCrtc::Timing VgaCrtc::CurrentTiming() const {
  const std::uint8_t overflow = regs_[kOverflow];
  auto tenBits = [overflow](std::uint8_t low, int bit8, int bit9) {
    return low | ((overflow >> bit8) & 1) << 8 | ((overflow >> bit9) & 1) << 9;
  };
  Timing t;
  t.totalLines = tenBits(regs_[kVerticalTotal], 0, 5) + 2;
  t.displayLines = tenBits(regs_[kVerticalDisplayEnd], 1, 6) + 1;
  t.retraceStart = tenBits(regs_[kVerticalRetraceStart], 2, 7);
  // The retrace ends when the line counter's low four bits reach the end value.
  int length = ((regs_[kVerticalRetraceEnd] & 0x0F) - (t.retraceStart & 0x0F)) & 0x0F;
  if (length == 0) length = 16;
  t.retraceEnd = t.retraceStart + length;
  t.totalCharacters = regs_[kHorizontalTotal] + 5;
  t.displayCharacters = regs_[kHorizontalDisplayEnd] + 1;
  // The 480-line timing refreshes at 60 Hz, the 400- and 350-line ones at 70 Hz.
  t.refreshHz = t.totalLines > 500 ? 60 : 70;
  if (t.totalLines < 2 || t.totalCharacters < 1) t = Timing{};
  return t;
}

std::uint8_t VgaCrtc::InputStatus1(TimeNs now) const {
  const Timing t = CurrentTiming();
  // Frames start on whole seconds, so the beam's place needs no state: only the clock.
  const TimeNs intoSecond = ((now % kNsPerSecond) + kNsPerSecond) % kNsPerSecond;
  const TimeNs frameUnits = (intoSecond * t.refreshHz) % kNsPerSecond;  // 0..1e9 across a frame
  const TimeNs lineUnits = frameUnits * t.totalLines;
  const int line = static_cast<int>(lineUnits / kNsPerSecond);
  const TimeNs intoLine = lineUnits % kNsPerSecond;
  const int character = static_cast<int>(intoLine * t.totalCharacters / kNsPerSecond);
  std::uint8_t status = 0;
  if (line >= t.displayLines || character >= t.displayCharacters) status |= kDisplayDisabled;
  if (line >= t.retraceStart && line < t.retraceEnd) status |= kVerticalRetrace;
  return status;
}

}  // namespace pc
