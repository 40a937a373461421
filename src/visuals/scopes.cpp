#include "visuals/scopes.h"

#include "engine/playback.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"
#include "visuals/scope_buffer.h"

namespace {

constexpr std::uint16_t kRowBytes = VirtualScreen::kBytesPerRow;

// Where a trace starts: within frames 0..window, just after the first upward zero crossing of
// `value(frame)`; `window` when no negative value comes in time, window + 1 when no
// non-negative one follows it in time. The negative frame that ends the first stage is not
// counted against the budget.
template <typename Value>
std::uint16_t TriggerStart(std::uint16_t window, Value value) {
  std::uint16_t budget = window;
  std::uint16_t frame = 0;
  for (;;) {
    if (budget == 0) return frame;
    if (value(frame) < 0) break;
    --budget;
    ++frame;
  }
  ++frame;
  for (;;) {
    if (value(frame) >= 0) return static_cast<std::uint16_t>(frame + 1);
    ++frame;
    if (--budget == 0) return frame;
  }
}

// Plane 0 alone, CPU data as it is. Set/reset is switched off too: the colour primitives
// leave it on, and it would replace the trace's bytes.
void TraceRegisters() {
  vga::SetGraphics(vga::kReadMapSelect, 0);
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
  vga::SetGraphics(vga::kDataRotate, 0);
  vga::SetGraphics(vga::kEnableSetReset, 0);
  vga::SetGraphics(vga::kBitMask, 0xFF);
  vga::SetSequencer(vga::kMapMask, 0x01);
}

// Column by column: clear the pixel set at the previous pass (its offset in `memory`, one word
// `stride` bytes apart per column), set the new one `rowOffset(value)` rows from the base.
template <typename Value, typename RowOffset>
void DrawTrace(std::uint8_t* memory, std::uint16_t stride, std::uint16_t x, std::uint16_t y,
               std::uint8_t width, std::uint16_t start, std::uint16_t step, Value value,
               RowOffset rowOffset) {
  TraceRegisters();
  FramePosition p{start, 0};
  auto base = static_cast<std::uint16_t>(kRowBytes * y + x / 8 - 1);
  std::uint8_t mask = 0x80;
  for (int c = 0; c < width; ++c) {
    const std::int16_t v = value(p.frame);
    p.Advance(step);
    if (c % 8 == 0) ++base;
    std::uint8_t* slot = memory + stride * c;
    const std::uint16_t old = LoadScopeWord(slot);
    vga::Write(old, static_cast<std::uint8_t>(vga::Read(old) & ~mask));
    const auto offset = static_cast<std::uint16_t>(base + kRowBytes * rowOffset(v));
    StoreScopeWord(slot, offset);
    vga::Write(offset, static_cast<std::uint8_t>(vga::Read(offset) | mask));
    mask = static_cast<std::uint8_t>(mask >> 1 | mask << 7);
  }
}

}  // namespace

void VoiceScopeTrace(std::uint8_t* buffer, std::uint8_t channel, std::uint16_t x, std::uint16_t y,
                     std::uint8_t width, bool trigger) {
  if (channel < 1 || channel > 4) return;
  // The trace memory has room for 144 columns a channel.
  if (width > kChannelTraceColumns) width = kChannelTraceColumns;
  const int slot = channel - 1;
  auto value = [&](std::uint16_t frame) { return FrameValue(buffer, frame, slot); };
  const std::uint16_t start = trigger ? TriggerStart(playback.triggerWindow, value) : 0;
  // Bits 14..7 of the value as a signed byte: ⌊V / 128⌋ for the mixer's −8192..8128.
  auto rowOffset = [](std::int16_t v) {
    return static_cast<std::int8_t>(static_cast<std::uint16_t>(v) >> 7);
  };
  DrawTrace(buffer + kChannelTraceOffset + 2 * slot, 8, x, y, width, start, playback.voiceScopeStep,
            value, rowOffset);
}

void MasterScopeTrace(std::uint8_t* buffer, std::uint16_t x, std::uint16_t y, std::uint8_t width,
                      bool trigger) {
  auto value = [&](std::uint16_t frame) {
    std::uint16_t sum = 0;
    for (int slot = 0; slot < 4; ++slot) {
      sum = static_cast<std::uint16_t>(sum + FrameValue(buffer, frame, slot));
    }
    return static_cast<std::int16_t>(sum);
  };
  const std::uint16_t start = trigger ? TriggerStart(playback.triggerWindow, value) : 0;
  // From the sum's signed high byte h: ((h + 128) >> 1) − 128, always −128..−1, so the trace
  // lies within the 128 rows above y.
  auto rowOffset = [](std::int16_t v) {
    const int h = v >> 8;
    return ((h + 128) >> 1) - 128;
  };
  DrawTrace(buffer + kMasterTraceOffset, 2, x, y, width, start, playback.masterScopeStep, value,
            rowOffset);
}

void ClearScopeTraces() {
  ResetGraphicsRegisters();
  SelectPlanes(0x01);
  constexpr std::uint16_t kVoiceFirstBytes[] = {1, 21, 41, 61};
  for (std::uint16_t row = 4; row <= 132; ++row) {
    for (std::uint16_t first : kVoiceFirstBytes) {
      for (std::uint16_t b = first; b < first + 18; ++b) vga::Write(kRowBytes * row + b, 0);
    }
  }
  for (std::uint16_t row = 170; row <= 298; ++row) {
    for (std::uint16_t b = 24; b <= 55; ++b) vga::Write(kRowBytes * row + b, 0);
  }
}
