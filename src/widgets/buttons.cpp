/*
 * Draws bevelled push buttons and turns mouse presses and releases into clicks. Creating a button
 * draws it and links it into a global list; the mouse handlers search that list, set held on a
 * press and turn it into clicked on release, and the program polls for both. The list points at
 * the callers' Button objects, so a button must be removed before its storage goes. InitButtons
 * comes before the first button, as it empties the list and installs the handlers.
 */
#include "widgets/buttons.h"

#include <new>

#include "foundation/resident.h"
#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "pc/program_interface.h"

// The first node is this object itself and later ones come from the pool; a null button here means
// an empty list.
ButtonList buttonList;
ButtonToolkit buttonToolkit;

namespace {

constexpr char kInitTwiceText[] = "Error: No inicializar los botones dos veces.";
constexpr std::uint8_t kGreyPattern = 0xAA;  // a checkerboard with step 1

using Coord = std::int16_t;

Coord C(int value) {
  return static_cast<Coord>(value);
}

// Halves rounded down, also when the caption is wider than the button.
int FloorHalf(int value) {
  // Plain division rounds toward zero, so -3 / 2 would be -1; this gives -((3 + 1) / 2) = -2.
  return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// The pressed look is passed in because ButtonPress and ButtonRelease draw before they change
// held.
void DrawLook(const Button& button, bool pressed) {
  DrawButton(button.x1, button.y1, button.x2, button.y2, button.caption, ButtonEnabled(button) > 0,
             pressed, button.latched, button.font, button.bevel, button.border);
}

// A button is in the list once: a second entry would outlive its RemoveButton as a ghost that
// still takes presses.
void Register(Button& button) {
  if (buttonList.button == nullptr) {
    buttonList.button = &button;
    return;
  }
  ButtonList* last = &buttonList;
  if (last->button == &button) return;
  while (last->next != nullptr) {
    last = last->next;
    if (last->button == &button) return;
  }
  auto* node = new (PoolAllocateOrStop(sizeof(ButtonList))) ButtonList{&button, nullptr};
  last->next = node;
}

// Visits in order of registration. The first node exists even when the list is empty, hence the
// null check. The visitor must not remove buttons, as the node's next is read after the visit.
template <typename Visit>
void ForEachButton(Visit visit) {
  if (buttonList.button == nullptr) return;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    visit(*node->button);
  }
}

// A press dragged off the button is cancelled at the next poll; released before any poll, it
// still counts as a click.
void LeaveCheck(Button& button) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetPosition(x, y);
  if (button.held &&
      !ButtonHit(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), button)) {
    DrawLook(button, false);
    button.held = false;
    button.clicked = false;
  }
}

}  // namespace

void InitButtonToolkit() {
  buttonToolkit = ButtonToolkit{};
  buttonList = ButtonList{};
}

void InitButtons() {
  // A second call ends the program: it returns to text mode, shows the message, waits for a key
  // and exits with code 0.
  if (buttonToolkit.initialised) {
    RestoreResidentVector();
    SetVideoMode(3);
    WriteLine(kInitTwiceText);
    while (KeyBufferEmpty()) pc::Halt();
    EndProgram(0);
  }
  ButtonColours& colours = buttonToolkit.colours;
  colours.text = 0;
  colours.shadow = 8;
  colours.face = 7;
  colours.highlight = 15;
  colours.latchedText = 4;
  buttonList = ButtonList{};
  SetPressHandler(ButtonPress);
  SetReleaseHandler(ButtonRelease);
  buttonToolkit.initialised = true;
}

void SetButtonTextColour(std::uint8_t colour) {
  buttonToolkit.colours.text = colour;
}
void SetButtonShadowColour(std::uint8_t colour) {
  buttonToolkit.colours.shadow = colour;
}
void SetButtonFaceColour(std::uint8_t colour) {
  buttonToolkit.colours.face = colour;
}
void SetButtonHighlightColour(std::uint8_t colour) {
  buttonToolkit.colours.highlight = colour;
}
void SetButtonLatchedTextColour(std::uint8_t colour) {
  buttonToolkit.colours.latchedText = colour;
}
void SetButtonBorderColour(std::uint8_t colour) {
  buttonToolkit.colours.border = colour;
}

// CreateButton copies these into the button, so a later change leaves existing buttons as they
// are.
void SetDefaultButtonStyle(std::uint8_t bevel, std::uint8_t border, std::uint8_t font) {
  buttonToolkit.defaultBevel = bevel;
  buttonToolkit.defaultBorder = border;
  buttonToolkit.defaultFont = font;
}

void CreateButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                  const ShortString& caption, std::int8_t enabledLevel, Button& button) {
  CreateStyledButton(x1, y1, x2, y2, caption, enabledLevel, buttonToolkit.defaultFont,
                     buttonToolkit.defaultBevel, buttonToolkit.defaultBorder, button);
}

// May be called again for a button already listed: it gets the new look and cleared flags, and
// Register adds no second entry.
void CreateStyledButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                        const ShortString& caption, std::int8_t enabledLevel, std::uint8_t font,
                        std::uint8_t bevel, std::uint8_t border, Button& button) {
  button.x1 = x1;
  button.y1 = y1;
  button.x2 = x2;
  button.y2 = y2;
  button.caption = caption;
  button.enabledLevel = enabledLevel;
  button.font = font;
  button.bevel = bevel;
  button.border = border;
  DrawButton(x1, y1, x2, y2, caption, enabledLevel > 0, false, false, font, bevel, border);
  Register(button);
  button.held = false;
  button.clicked = false;
  button.latched = false;
}

void DrawButton(std::uint16_t ux1, std::uint16_t uy1, std::uint16_t ux2, std::uint16_t uy2,
                const ShortString& caption, bool enabled, bool pressed, bool latched,
                std::uint8_t font, std::uint8_t bevel, std::uint8_t border) {
  const int x1 = ux1;
  const int y1 = uy1;
  const int x2 = ux2;
  const int y2 = uy2;
  const int l = border;
  const int h = bevel;
  const ButtonColours& colours = buttonToolkit.colours;

  // Keeps the pointer out of the pixels read back and drawn below; the MouseShow at the end pairs
  // with this.
  MouseHide();
  const GraphicsState saved = graphicsState;
  SetWriteOp(kWriteReplace);
  SelectFont(font);
  const int w = TextWidth(caption);
  const int f = graphicsState.fontHeight;

  if (l > 0) {
    // The outer corners keep what was under them: the frame looks rounded.
    const std::uint8_t corners[4] = {ReadPixel(C(x1), C(y1)), ReadPixel(C(x1), C(y2)),
                                     ReadPixel(C(x2), C(y1)), ReadPixel(C(x2), C(y2))};
    for (int i = 0; i < l; ++i) {
      FrameBox(C(x1 + i), C(y1 + i), C(x2 - i), C(y2 - i), colours.border);
    }
    WritePixel(C(x1), C(y1), corners[0]);
    WritePixel(C(x1), C(y2), corners[1]);
    WritePixel(C(x2), C(y1), corners[2]);
    WritePixel(C(x2), C(y2), corners[3]);
    WritePixel(C(x1 + l), C(y1 + l), colours.border);
    WritePixel(C(x1 + l), C(y2 - l), colours.border);
    WritePixel(C(x2 - l), C(y1 + l), colours.border);
    WritePixel(C(x2 - l), C(y2 - l), colours.border);
  }
  FillBox(C(x1 + l + h), C(y1 + l + h), C(x2 - l - h), C(y2 - l - h), colours.face);

  // With x1 = 10 and x2 = 50, a caption 20 wide starts at 10 + 1 + 10 = 21; one 45 wide starts at
  // 10 + 1 - 3 = 8, left of the button.
  const int textX = x1 + 1 + FloorHalf(x2 - x1 - w);
  const int textY = y1 + 1 + FloorHalf(y2 - y1 - f);
  if (!pressed) {
    for (int i = 0; i < h; ++i) {
      BevelBox(C(x1 + l + i), C(y1 + l + i), C(x2 - l - i), C(y2 - l - i), colours.highlight,
               colours.shadow);
    }
    if (latched) {
      DrawText(C(textX), C(textY), caption, colours.latchedText);
    } else {
      DrawText(C(textX), C(textY), caption, colours.text);
      // Greying lays face-coloured dots over the finished caption, so it follows DrawText. A
      // latched button is not greyed.
      if (!enabled) {
        FillBoxPattern(C(x1 + l + h), C(y1 + l + h), C(x2 - l - h), C(y2 - l - h), colours.face,
                       kGreyPattern, 1);
      }
    }
  } else {
    // The sunken look: shadow along the top and left, face colour along the bottom and right, and
    // the caption moved right and down by the bevel's width.
    for (int i = 0; i < h; ++i) {
      DrawLine(C(x1 + l + i), C(y1 + l + i), C(x2 - l), C(y1 + l + i), colours.shadow);
      DrawLine(C(x1 + l + i), C(y1 + l + i), C(x1 + l + i), C(y2 - l), colours.shadow);
      DrawLine(C(x1 + l + h), C(y2 - l - i), C(x2 - l), C(y2 - l - i), colours.face);
      DrawLine(C(x2 - l - i), C(y1 + l + h), C(x2 - l - i), C(y2 - l), colours.face);
    }
    if (l == 0) FrameBox(C(x1), C(y1), C(x2), C(y2), colours.shadow);
    DrawText(C(textX + h), C(textY + h), caption, latched ? colours.latchedText : colours.text);
  }

  // Only the font and write mode are put back, so the caller's own text and drawing carry on
  // unchanged.
  graphicsState.currentSlot = saved.currentSlot;
  graphicsState.currentFont = saved.currentFont;
  graphicsState.glyphHeight = saved.glyphHeight;
  graphicsState.fontHeight = saved.fontHeight;
  graphicsState.writeOp = saved.writeOp;
  MouseShow();
}

void RedrawButton(Button& button) {
  DrawLook(button, false);
  button.held = false;
  button.clicked = false;
}

// Draws at the new place only; the old image stays until the caller paints over it.
void MoveButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                Button& button) {
  button.x1 = x1;
  button.y1 = y1;
  button.x2 = x2;
  button.y2 = y2;
  RedrawButton(button);
}

void RemoveButton(Button& button) {
  if (buttonList.button == nullptr) return;
  if (buttonList.button == &button) {
    // The first node is not a pool block and cannot be freed, so the second is copied into it and
    // the second's block is freed instead.
    if (ButtonList* second = buttonList.next; second != nullptr) {
      buttonList = *second;
      PoolFree(second);
    } else {
      buttonList.button = nullptr;
    }
    return;
  }
  for (ButtonList* node = &buttonList; node->next != nullptr; node = node->next) {
    ButtonList* found = node->next;
    if (found->button == &button) {
      node->next = found->next;
      PoolFree(found);
      return;
    }
  }
}

// Goes straight to 1 from any lower level, however many DisableAllButtons calls came before.
void EnableButton(Button& button) {
  if (button.enabledLevel > 0) return;
  button.enabledLevel = 1;
  DrawLook(button, false);
}

void DisableButton(Button& button) {
  const bool wasPlainlyEnabled = button.enabledLevel == 1;
  button.enabledLevel = 0;
  if (wasPlainlyEnabled) DrawLook(button, false);
}

void LatchButton(Button& button) {
  button.latched = true;
  DrawLook(button, false);
}

void UnlatchButton(Button& button) {
  button.latched = false;
  DrawLook(button, false);
}

std::int8_t ButtonEnabled(const Button& button) {
  return button.enabledLevel > 0 ? button.enabledLevel : std::int8_t{0};
}

// All four edges belong to the button. A negative mouse position cast by a caller arrives as a
// large number: -1 becomes 65535.
bool ButtonHit(std::uint16_t x, std::uint16_t y, const Button& button) {
  return button.x1 <= x && x <= button.x2 && button.y1 <= y && y <= button.y2;
}

bool ButtonHeld(Button& button) {
  LeaveCheck(button);
  return button.held;
}

// Reports a click once, as reading clears it. Moving the pointer away after the release does not
// cancel it, because held is already false.
bool ButtonClicked(Button& button) {
  LeaveCheck(button);
  const bool clicked = button.clicked;
  button.clicked = false;
  return clicked;
}

void ClearButtonFlags() {
  ForEachButton([](Button& button) {
    button.held = false;
    button.clicked = false;
  });
}

// Levels count nested calls: a button at 1 goes to 0, then -1, and needs two EnableAllButtons
// calls to return to 1. One that began at 0 comes back to 0 and stays disabled. Neither function
// redraws.
void DisableAllButtons() {
  ForEachButton([](Button& button) { --button.enabledLevel; });
}

void EnableAllButtons() {
  ForEachButton([](Button& button) {
    if (button.enabledLevel <= 0) ++button.enabledLevel;
  });
}

void RedrawAllButtons() {
  ForEachButton([](Button& button) { RedrawButton(button); });
}

// The first enabled button under the pointer takes the press, so of two that overlap, the one
// registered earlier wins.
void ButtonPress(std::int16_t x, std::int16_t y, std::uint16_t) {
  if (MouseIsHidden() || buttonList.button == nullptr) return;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    Button& button = *node->button;
    if (ButtonHit(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), button) &&
        ButtonEnabled(button) > 0) {
      DrawLook(button, true);
      button.held = true;
      button.clicked = false;
      return;
    }
  }
}

// Goes by held and not by the pointer's position or the enabled level, so a button disabled during
// the press still gets its click.
void ButtonRelease(std::int16_t, std::int16_t, std::uint16_t) {
  if (MouseIsHidden() || buttonList.button == nullptr) return;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    Button& button = *node->button;
    if (button.held) {
      DrawLook(button, false);
      button.held = false;
      button.clicked = true;
      return;
    }
  }
}
