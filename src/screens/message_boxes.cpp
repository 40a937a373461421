#include "screens/message_boxes.h"

#include <cstdint>

#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "pc/program_interface.h"
#include "visuals/spectrum.h"
#include "widgets/buttons.h"

namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kFrameLight = 7;
constexpr std::uint8_t kFrameDark = 5;
constexpr std::uint8_t kFace = 4;
constexpr std::uint8_t kTextColour = 12;
constexpr std::int16_t kTop = 380;
constexpr std::int16_t kBottom = 445;

enum class Answer { kNone, kOk, kCancel };

// A waiting key: Enter is OK, Esc is cancel, anything else (an extended key with its scan
// code) is read and dropped.
Answer TakeKey() {
  if (KeyBufferEmpty()) return Answer::kNone;
  const std::uint8_t key = ReadConsoleKey();
  if (key == 0) {
    ReadConsoleKey();
    return Answer::kNone;
  }
  if (key == kEnter) return Answer::kOk;
  if (key == kEsc) return Answer::kCancel;
  return Answer::kNone;
}

// The box centred on x 320 around the text, with "OK" (and "Cancel" when asking), the mouse
// kept inside it until the user answers.
bool RunBox(const ShortString& text, bool ask) {
  std::int16_t savedX = 0;
  std::int16_t savedY = 0;
  MouseGetPosition(savedX, savedY);
  SelectFont(kFontPanel);
  const std::int16_t halfWidth = static_cast<std::int16_t>(TextWidth(text) / 2);
  const auto left = static_cast<std::int16_t>(288 - halfWidth);
  const auto right = static_cast<std::int16_t>(352 + halfWidth);

  MouseHide();
  BevelBoxThick(left, kTop, right, kBottom, kFrameLight, kFrameDark, 3);
  FillBox(static_cast<std::int16_t>(left + 3), kTop + 3, static_cast<std::int16_t>(right - 3),
          kBottom - 3, kFace);
  DrawText(static_cast<std::int16_t>(left + 32), 395, text, kTextColour);

  DisableAllButtons();
  Button ok;
  Button cancel;
  const auto create = [](const ButtonPlace& place, const char* caption, Button& button) {
    CreateButton(place.x1, place.y1, place.x2, place.y2, caption, 1, button);
  };
  if (ask) {
    create(kAskOkPlace, "OK", ok);
    create(kAskCancelPlace, "Cancel", cancel);
  } else {
    create(kMessageOkPlace, "OK", ok);
  }

  const MouseRange savedRange = MouseSaveRange();
  MouseSetRange(left, kTop, right, kBottom);
  MouseShow();
  if (ask) {
    MouseSetPosition(320, 425);
  } else {
    MouseSetPosition(335, 425);
  }

  Answer answer = Answer::kNone;
  while (answer == Answer::kNone) {
    pc::Halt();
    answer = TakeKey();
    if (answer == Answer::kNone && ButtonClicked(ok)) answer = Answer::kOk;
    if (answer == Answer::kNone && ask && ButtonClicked(cancel)) answer = Answer::kCancel;
  }

  MouseLoadRange(savedRange);
  RemoveButton(ok);
  if (ask) RemoveButton(cancel);
  EnableAllButtons();
  MouseSetPosition(savedX, savedY);
  // The click that answered the box is used up here: left pending, the main loop would offer
  // it to whatever display lies under the pointer put back where it was.
  ClearMouseEvents();
  // The box lay over the spectrum.
  ForgetSpectrumLayout();
  ResetSpectrum();
  MouseHide();
  LayoutSpectrumPanel();
  MouseShow();
  return answer == Answer::kOk;
}

}  // namespace

void MessageBox(const ShortString& text) {
  RunBox(text, false);
}

bool AskBox(const ShortString& text) {
  return RunBox(text, true);
}
