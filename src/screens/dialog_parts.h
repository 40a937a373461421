#pragma once

// What the dialogs of the panel's dialog area share: the area itself (scrolling to it, and the
// table through which the dialog that holds it is closed), their frame, sliders with a caption,
// the slider height, the close through their own "Ok", and the shared start-up defaults.

#include <cstdint>

#include "foundation/short_string.h"
#include "widgets/buttons.h"
#include "widgets/slider.h"

// Every dialog's "Ok" below its panel, except the Configuration dialog's.
constexpr ButtonPlace kDialogOkPlace{172, 770, 232, 790};

// The height of the sliders LabelledSlider makes: 63, the Spectrum tab's two 31.
constexpr std::uint16_t kDialogSliderHeight = 63;
extern std::uint16_t dialogSliderHeight;

// Start-up: the panel's slider colours and the slider height (each dialog has its own start-up).
void InitDialogParts();

// Each dialog's start-up registers how it gives the area up: its own buttons removed, its panel
// button given back.
void RegisterDialog(std::uint8_t dialog, Button& panelButton, void (*removeButtons)());
// Scrolls the view down to the dialog area, in step with the music while it plays.
void ScrollToDialogArea();
// Gives the open dialog's panel button back, removes the dialog's own buttons and leaves
// `openDialog` at none until the caller opens another.
void CloseDialog();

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
