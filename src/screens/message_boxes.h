#pragma once

// The modal boxes that tell the user something or ask a yes-or-no question. Each runs its own
// loop until answered; the music goes on meanwhile, the displays stand still.

#include "foundation/short_string.h"
#include "widgets/buttons.h"

// Where the boxes' buttons stand: "OK" alone in the middle, or "OK" and "Cancel" side by side.
constexpr ButtonPlace kMessageOkPlace{295, 415, 345, 435};
constexpr ButtonPlace kAskOkPlace{250, 415, 300, 435};
constexpr ButtonPlace kAskCancelPlace{340, 415, 390, 435};

// A line of text and "OK"; Enter and Esc answer it too.
void MessageBox(const ShortString& text);
// A line of text, "OK" and "Cancel": true for "OK" or Enter, false for "Cancel" or Esc.
bool AskBox(const ShortString& text);
