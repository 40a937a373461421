#pragma once

// Push buttons: drawn with a border and a bevel, pressed and released from the mouse driver's
// event call-back, polled by the main loop. Every created button is registered in one list
// that the event handlers and the global operations walk.

#include <cstdint>

#include "foundation/short_string.h"

// Owned by its creator, who keeps it alive while it is registered.
struct Button {
  std::uint16_t x1 = 0;  // corners inclusive
  std::uint16_t y1 = 0;
  std::uint16_t x2 = 0;
  std::uint16_t y2 = 0;
  ShortString caption;
  std::uint8_t bevel = 0;        // raised edge inside the border, pixels
  std::uint8_t border = 0;       // outer frame, pixels; 0 = none
  std::int8_t enabledLevel = 0;  // reacts and looks normal while above 0
  bool held = false;             // a press is in progress
  bool clicked = false;          // a completed click not yet polled
  bool latched = false;          // drawn held down without a press
  std::uint8_t font = 0;         // font slot of the caption
};

// Where a button stands, corners inclusive, for layouts kept in one place.
struct ButtonPlace {
  std::uint16_t x1, y1, x2, y2;
};

// The registered buttons in creation order. The head is a fixed record; every further node is
// a block from the program's memory pool.
struct ButtonList {
  Button* button = nullptr;  // null: the list is empty
  ButtonList* next = nullptr;
};

struct ButtonColours {
  std::uint8_t text = 0;
  std::uint8_t shadow = 8;  // lower and right edge; the pressed look's upper and left edge
  std::uint8_t face = 7;    // also the greying pattern
  std::uint8_t highlight = 15;
  std::uint8_t latchedText = 4;
  std::uint8_t border = 0;
};

struct ButtonToolkit {
  ButtonColours colours;
  // The style of CreateButton.
  std::uint8_t defaultBevel = 2;
  std::uint8_t defaultBorder = 1;
  std::uint8_t defaultFont = 3;
  bool initialised = false;
};

extern ButtonList buttonList;
extern ButtonToolkit buttonToolkit;

// Start-up: default colours and style, an empty list, not initialised.
void InitButtonToolkit();
// Once only: a second call ends the program with a message on the text screen.
void InitButtons();

void SetButtonTextColour(std::uint8_t colour);
void SetButtonShadowColour(std::uint8_t colour);
void SetButtonFaceColour(std::uint8_t colour);
void SetButtonHighlightColour(std::uint8_t colour);
void SetButtonLatchedTextColour(std::uint8_t colour);
void SetButtonBorderColour(std::uint8_t colour);
void SetDefaultButtonStyle(std::uint8_t bevel, std::uint8_t border, std::uint8_t font);

// Fill the record (enabled while `enabledLevel` > 0), draw it released and register it.
void CreateButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                  const ShortString& caption, std::int8_t enabledLevel, Button& button);
void CreateStyledButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                        const ShortString& caption, std::int8_t enabledLevel, std::uint8_t font,
                        std::uint8_t bevel, std::uint8_t border, Button& button);
// A look only; no record is touched.
void DrawButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                const ShortString& caption, bool enabled, bool pressed, bool latched,
                std::uint8_t font, std::uint8_t bevel, std::uint8_t border);
// Released in its current state; `held` and `clicked` cleared.
void RedrawButton(Button& button);
void MoveButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                Button& button);
// Out of the list; the screen is not touched. An unregistered button changes nothing.
void RemoveButton(Button& button);
// These two set the level outright (the all-button pair below nests).
void EnableButton(Button& button);
void DisableButton(Button& button);
void LatchButton(Button& button);
void UnlatchButton(Button& button);
std::int8_t ButtonEnabled(const Button& button);
bool ButtonHit(std::uint16_t x, std::uint16_t y, const Button& button);
// Polls; both first cancel a press that was dragged off the button.
bool ButtonHeld(Button& button);
bool ButtonClicked(Button& button);

void ClearButtonFlags();
// Nesting: a button disabled before a DisableAllButtons stays disabled after its matching
// EnableAllButtons. Neither draws.
void DisableAllButtons();
void EnableAllButtons();
void RedrawAllButtons();

// The mouse interface's press and release handlers.
void ButtonPress(std::int16_t x, std::int16_t y, std::uint16_t mask);
void ButtonRelease(std::int16_t x, std::int16_t y, std::uint16_t mask);
