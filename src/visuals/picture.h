#pragma once

// The full-screen picture mode: a 320 × 200 picture in 256 colours from the program file, whose
// colour groups light up with the low, middle and high bands of the music.

#include <array>
#include <cstdint>

#include "visuals/lights.h"

// The picture's own palette: 256 entries of red, green, blue, 0..63 each.
extern std::array<std::uint8_t, 768> picturePalette;

// The colour groups: each follows one band; colour 0 and 210..255 stay black.
constexpr std::uint8_t kLowColours[2] = {1, 57};
constexpr std::uint8_t kMiddleColours[2] = {58, 119};
constexpr std::uint8_t kHighColours[2] = {120, 209};

// Opens the program file, switches to mode 13h with every colour black and draws the picture
// (it shows with the first PicturePass). False when the file, its record or the memory for the
// packed pixels fails; the screen may already be in mode 13h then.
bool LoadPicture();
// The display step of the picture mode: the newest sound's band levels pulse the palette.
void PicturePass();
// The three band levels (no floor, sums doubled), each group's colours darkened by 63 − level,
// loaded into the DAC.
void PulsePalette(const BandLimits& limits, bool stereo);
// The bands of the picture mode for a spectrum method.
BandLimits PictureBandLimits(std::uint8_t method);
