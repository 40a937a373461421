#pragma once

// The font table, text measuring and drawing, and the one-line text editor.

#include <array>
#include <cstdint>

#include "foundation/short_string.h"
#include "gfx/graphics.h"

// Slots of the font table.
constexpr std::uint8_t kFontRom8x8 = 1;
constexpr std::uint8_t kFontRom8x14 = 2;
constexpr std::uint8_t kFontRom8x16 = 3;
constexpr std::uint8_t kFontPanel = 4;

// The proportional font format: a height byte, then 256 records of a width byte and 14 rows of
// up to two bytes, bits inverted (0 = ink).
constexpr std::size_t kGlyphRecordBytes = 29;
constexpr std::size_t kPanelFontBytes = 1 + 256 * kGlyphRecordBytes;
// The bold panel face (built from data/panel_font.txt).
extern const std::array<std::uint8_t, kPanelFontBytes> PanelFont;

// Stores a font in a slot; the ROM slots 1..3 are refused.
void RegisterFont(std::uint8_t slot, const std::uint8_t* font);
// Makes a slot current and sets `fontHeight`; the ROM fonts come from the video BIOS.
void SelectFont(std::uint8_t slot);
std::int16_t TextWidth(const ShortString& text);
// x is the left edge, y the top row.
void DrawText(std::int16_t x, std::int16_t y, const ShortString& text, std::uint8_t colour);

// One key: a plain code, or an extended key's scan code with `extended` set.
struct ExtendedKey {
  std::uint8_t code = 0;
  bool extended = false;
};
ExtendedKey ReadExtendedKey();
// Edits one line in place at (x, y) in the current font; Esc sets `editCancelled` and gives the
// text back as it was.
void EditText(std::int16_t x, std::int16_t y, ShortString& text, std::uint8_t colour);
