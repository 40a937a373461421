#pragma once

// What the dialogs of the panel's dialog area share: their frame, sliders with a caption, the
// slider height, the close through their own "Ok", and their start-up defaults.

#include <cstdint>

#include "foundation/short_string.h"
#include "widgets/buttons.h"
#include "widgets/slider.h"

// Every dialog's "Ok" below its panel, except the Configuration dialog's.
constexpr ButtonPlace kDialogOkPlace{172, 770, 232, 790};

// The height of the sliders LabelledSlider makes: 63, the Spectrum tab's two 31.
constexpr std::uint16_t kDialogSliderHeight = 63;
extern std::uint16_t dialogSliderHeight;

// Start-up: the panel's slider colours and every dialog's defaults and screen redraw.
void InitDialogs();

// The raised frame over the dialog area with the title in the panel font; the caller hides the
// cursor.
void DrawDialogFrame(const ShortString& title, std::int16_t titleX);
// The sunken panel most dialogs put their controls on.
void DrawDialogPanel();

// A captioned slider in a raised frame, `dialogSliderHeight` high.
void LabelledSlider(Slider& slider, std::uint16_t x, std::uint16_t y, const ShortString& caption,
                    std::uint16_t position);
// Two sliders, "L" and "R", under one caption.
void StereoSliderPair(Slider& left, Slider& right, std::uint16_t x, std::uint16_t y,
                      const ShortString& caption, std::uint16_t leftPosition,
                      std::uint16_t rightPosition);

// A dialog's own "Ok" and its panel button: the dialog's buttons are already removed; the area
// shows the samples again and the panel button is given back.
void FinishDialog(Button& panelButton);
void CreateButtonAt(const ButtonPlace& place, const ShortString& caption, Button& button);
