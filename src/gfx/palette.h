#pragma once

// The palette: fades of the 16 panel colours, direct DAC and attribute writes, the border, and
// plain plane selection for code that writes display bytes itself.

#include <cstdint>

#include "foundation/settings.h"

// Entries 0..15 from black up to the palette, and back, in 17 steps of one retrace each.
void FadeIn(const Palette& palette);
void FadeOut(const Palette& palette);
// `count` consecutive DAC entries from `first` (3 · count bytes), after a vertical retrace.
void SetDacBlock(const std::uint8_t* data, std::uint8_t first, int count);
void SetDacEntry(std::uint8_t entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// One attribute palette register; the display stays blank until the border is set again.
void SetPaletteRegister(std::uint8_t index, std::uint8_t value);
void SetBorderColour(std::uint8_t colour);
// Write mode 0, replace, no set/reset, bit mask FFh, map mask := planes.
void SelectPlanes(std::uint8_t planes);
