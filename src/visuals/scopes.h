#pragma once

// The four voice oscilloscopes and the master oscilloscope. Traces are drawn in plane 0
// alone, so over a black window they show in colour 1, and each column clears the pixel it
// set at the previous pass (remembered in the ScopeBuffer) instead of clearing the window.

#include <cstdint>

// Channel 1..4, x a multiple of 8, y the centre row, width 1..144 columns.
void VoiceScopeTrace(std::uint8_t* buffer, std::uint8_t channel, std::uint16_t x, std::uint16_t y,
                     std::uint8_t width, bool trigger);
// The sum of the four channels; y is the row just below the trace area, width 1..255.
void MasterScopeTrace(std::uint8_t* buffer, std::uint16_t x, std::uint16_t y, std::uint8_t width,
                      bool trigger);
// Empties the five scope windows in plane 0 (the trace memory is kept).
void ClearScopeTraces();
