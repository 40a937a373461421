#pragma once

// Seven-segment digits and LED dots of the status panel, written as glyph bytes straight into
// chosen bit planes, one byte column per character.

#include <array>
#include <cstdint>

#include "foundation/short_string.h"

// 8 × 16 glyphs for '0'..'9', ':' (a slash), ';' (blank) and '<' (a colon); 1 = lit.
extern const std::array<std::array<std::uint8_t, 16>, 13> LcdFont;
extern const std::array<std::uint8_t, 8> LedOnGlyph;
extern const std::array<std::uint8_t, 8> LedOffGlyph;

void DrawLcdGlyph(std::uint8_t column, std::int16_t y, std::uint8_t index, std::uint8_t planes);
void DrawLcdText(std::uint8_t column, std::int16_t y, const ShortString& text, std::uint8_t planes);
// n right-aligned in two places, a blank tens digit written ';'.
ShortString FormatTwoDigits(std::uint8_t n);
// Plane 0 of an LED cell; planes 1..3 stay (safe while the mouse cursor is shown).
void DrawLedOn(std::uint8_t column, std::int16_t y);
void DrawLedOff(std::uint8_t column, std::int16_t y);
