/*
 * Keeps the font table and the current font in `graphicsState`, and measures text with it.
 * SelectFont must run before TextWidth, which goes by the current slot and font. ROM fonts are
 * looked up at selection and not kept in the table.
 */
#include "gfx/fonts.h"

#include "foundation/services.h"

namespace {

struct RomSlot {
  std::uint8_t selector;
  std::uint8_t height;
};
// Font information selectors and heights of slots 1..3.
constexpr RomSlot kRomSlots[] = {{3, 8}, {2, 14}, {6, 16}};

bool IsRomSlot(std::uint8_t slot) {
  return slot >= kFontRom8x8 && slot <= kFontRom8x16;
}

}  // namespace

// Keeps the pointer, so the font data must outlive its use. A font put into the current slot takes
// effect at the next SelectFont.
void RegisterFont(std::uint8_t slot, const std::uint8_t* font) {
  if (IsRomSlot(slot) || slot >= graphicsState.fontTable.size()) return;
  graphicsState.fontTable[slot] = font;
}

void SelectFont(std::uint8_t slot) {
  if (slot >= graphicsState.fontTable.size()) return;
  graphicsState.currentSlot = slot;
  if (IsRomSlot(slot)) {
    const RomSlot& rom = kRomSlots[slot - kFontRom8x8];
    // 256 glyphs of one byte per row: 4096 bytes for 8x16.
    graphicsState.currentFont = RomFont(rom.selector, 256u * rom.height);
    graphicsState.glyphHeight = rom.height;
    graphicsState.fontHeight = rom.height;
    return;
  }
  graphicsState.currentFont = graphicsState.fontTable[slot];
  if (graphicsState.currentFont == nullptr) {
    graphicsState.glyphHeight = 0;  // nothing to draw; the line height stays
    return;
  }
  graphicsState.glyphHeight = graphicsState.currentFont[0];
  graphicsState.fontHeight = graphicsState.currentFont[0];
}

std::int16_t TextWidth(const ShortString& text) {
  if (IsRomSlot(graphicsState.currentSlot)) {
    return static_cast<std::int16_t>(8 * text.Size());
  }
  const std::uint8_t* font = graphicsState.currentFont;
  if (font == nullptr) return 0;
  int width = 0;
  for (std::size_t i = 0; i < text.Size(); ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    // Skips the height byte, then 29 bytes per glyph; the 1 added is the gap after each character,
    // the last included.
    width += font[1 + kGlyphRecordBytes * code] + 1;
  }
  return static_cast<std::int16_t>(width);
}
