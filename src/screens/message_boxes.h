#pragma once

// The modal boxes that tell the user something or ask a yes-or-no question. Each runs its own
// loop until answered; the music goes on meanwhile, the displays stand still.

#include "foundation/short_string.h"

// A line of text and "OK"; Enter and Esc answer it too.
void MessageBox(const ShortString& text);
// A line of text, "OK" and "Cancel": true for "OK" or Enter, false for "Cancel" or Esc.
bool AskBox(const ShortString& text);
