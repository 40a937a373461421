/*
 * Supplies what the dialogs share: frames, captioned sliders, the scroll down to their area, and
 * two ways of giving that area up. A table filled by RegisterDialog maps the number in
 * coreState.openDialog to a panel button and a removal function. CloseDialog looks the open dialog
 * up there and redraws nothing itself, while FinishDialog is handed the panel button, redraws the
 * sample list and song info, and leaves removing the dialog's own buttons to its caller.
 */
#include "screens/dialog_parts.h"

#include <array>

#include "engine/mixer.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/virtual_screen.h"
#include "visuals/main_screen.h"
#include "visuals/status_fields.h"

// Read by LabelledSlider on each call, so code that changes it for one slider must put it back
// after drawing.
std::uint16_t dialogSliderHeight = kDialogSliderHeight;

namespace {

using S = std::int16_t;

constexpr std::uint8_t kRaised = 7;
constexpr std::uint8_t kShadow = 5;
constexpr std::uint8_t kTitleColour = 12;
constexpr std::uint8_t kCaptionColour = 5;
constexpr std::uint16_t kDialogAreaTop = 330;

// How each dialog gives the area up, by its `openDialog` number.
struct DialogEntry {
  Button* panelButton = nullptr;
  void (*removeButtons)() = nullptr;
};
std::array<DialogEntry, 8> dialogs{};

void Raised(S x1, S y1, S x2, S y2) {
  BevelBox(x1, y1, x2, y2, kRaised, kShadow);
}

void CentredCaption(S x1, S x2, S y, const ShortString& caption) {
  SelectFont(kFontPanel);
  // Between x 100 and 150 a caption 20 pixels wide starts at 125 - 10 = 115.
  DrawText(static_cast<S>((x1 + x2) / 2 - TextWidth(caption) / 2), y, caption, kCaptionColour);
}

// One slider of a pair with its frame and its side's letter below.
void PairSide(Slider& slider, S x, S y, const char* side, std::uint16_t position) {
  const auto w = static_cast<S>(sliderStyle.knobWidth);
  Raised(static_cast<S>(x - 5), static_cast<S>(y - 15), static_cast<S>(x + w + 5),
         static_cast<S>(y + 78));
  CreateSlider(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 63, position, slider);
  Raised(static_cast<S>(x - 5), static_cast<S>(y + 79), static_cast<S>(x + w + 5),
         static_cast<S>(y + 95));
  SelectFont(kFontPanel);
  DrawText(static_cast<S>(x + 10), static_cast<S>(y + 80), side, kCaptionColour);
}

void GiveBack(Button& panelButton) {
  EnableButton(panelButton);
  UnlatchButton(panelButton);
}

}  // namespace

void InitDialogParts() {
  sliderStyle.shadow = 5;
  sliderStyle.highlight = 7;
  sliderStyle.trackFill = 0;
  sliderStyle.background = 4;
  sliderStyle.knobFace = 4;
  dialogSliderHeight = kDialogSliderHeight;
}

void RegisterDialog(std::uint8_t dialog, Button& panelButton, void (*removeButtons)()) {
  // A number past the table is ignored, and CloseDialog will then find no buttons to remove for
  // it.
  if (dialog < dialogs.size()) dialogs[dialog] = DialogEntry{&panelButton, removeButtons};
}

void ScrollToDialogArea() {
  if (scrollTop >= 320) return;
  MouseHide();
  WaitVerticalRetrace();
  std::uint8_t seen = passToggle;
  bool firstStep = true;
  // A device whose blocks stopped coming paces nothing: the rest goes as without music.
  bool paced = playing;
  for (int row = scrollTop + 1; row <= kDialogAreaTop;) {
    SetDisplayStart(static_cast<std::uint16_t>(row));
    // The first step goes out at once. Later ones wait for a mixing pass, and once that wait fails
    // paced stays false, so the rest moves one row per retrace.
    if (paced && !firstStep) paced = AwaitMixingPass(seen);
    if (paced) {
      // Five rows a mixing pass keep the scroll in step with the displays.
      seen = passToggle;
      row += 5;
    } else {
      WaitVerticalRetrace();
      row += 1;
    }
    firstStep = false;
  }
  // Steps of five need not land on the target: from 0 the rows run 1, 6 and so on to 326, and the
  // next, 331, ends the loop, so the last position is set here.
  SetDisplayStart(kDialogAreaTop);
  scrollTop = kDialogAreaTop;
  MouseShow();
}

void CloseDialog() {
  MouseHide();
  if (coreState.openDialog < dialogs.size()) {
    const DialogEntry& entry = dialogs[coreState.openDialog];
    // An unregistered number has null pointers. Registration fills the button from a reference, so
    // a function found here means the button is set as well.
    if (entry.removeButtons != nullptr) {
      entry.removeButtons();
      GiveBack(*entry.panelButton);
    }
  }
  // No dialog holds the area any more: a redraw keyed on it must not draw into the next one.
  coreState.openDialog = kNoDialog;
  MouseShow();
}

void DrawDialogFrame(const ShortString& title, std::int16_t titleX) {
  ClearDialogArea();
  BevelBoxThick(0, 525, 404, 800, kRaised, kShadow, 3);
  SelectFont(kFontPanel);
  DrawText(titleX, 535, title, kTitleColour);
}

void DrawDialogPanel() {
  BevelBox(15, 555, 389, 760, kShadow, kRaised);
}

void LabelledSlider(Slider& slider, std::uint16_t x, std::uint16_t y, const ShortString& caption,
                    std::uint16_t position) {
  const auto sx = static_cast<S>(x);
  const auto sy = static_cast<S>(y);
  const auto w = static_cast<S>(sliderStyle.knobWidth);
  const auto h = static_cast<S>(dialogSliderHeight);
  // The y given is the top of the slider itself: for 675 the caption box spans 643 to 659 and the
  // slider's frame starts at 660.
  Raised(static_cast<S>(sx - 5), static_cast<S>(sy - 32), static_cast<S>(sx + w + 5),
         static_cast<S>(sy - 16));
  CentredCaption(static_cast<S>(sx - 5), static_cast<S>(sx + w + 5), static_cast<S>(sy - 30),
                 caption);
  Raised(static_cast<S>(sx - 5), static_cast<S>(sy - 15), static_cast<S>(sx + w + 5),
         static_cast<S>(sy + h + 15));
  CreateSlider(x, y, dialogSliderHeight, position, slider);
}

void StereoSliderPair(Slider& left, Slider& right, std::uint16_t x, std::uint16_t y,
                      const ShortString& caption, std::uint16_t leftPosition,
                      std::uint16_t rightPosition) {
  const auto sx = static_cast<S>(x);
  const auto sy = static_cast<S>(y);
  const auto w = static_cast<S>(sliderStyle.knobWidth);
  // The right edge covers both sides: the second slider starts at sx + w + 11 and its frame ends w
  // + 5 further on, at sx + 2 * w + 16.
  Raised(static_cast<S>(sx - 5), static_cast<S>(sy - 32), static_cast<S>(sx + 2 * w + 16),
         static_cast<S>(sy - 16));
  CentredCaption(static_cast<S>(sx - 5), static_cast<S>(sx + 2 * w + 16), static_cast<S>(sy - 30),
                 caption);
  PairSide(left, sx, sy, "L", leftPosition);
  PairSide(right, static_cast<S>(sx + w + 11), sy, "R", rightPosition);
}

void FinishDialog(Button& panelButton) {
  // Cleared before the redraws, so that drawing code which checks it no longer finds this dialog
  // open.
  coreState.openDialog = kNoDialog;
  DrawSampleList();
  DrawSongInfo();
  GiveBack(panelButton);
}

void CreateButtonAt(const ButtonPlace& place, const ShortString& caption, Button& button) {
  CreateButton(place.x1, place.y1, place.x2, place.y2, caption, 1, button);
}
