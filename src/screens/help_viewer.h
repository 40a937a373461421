#pragma once

// The help viewer: the pages stored in the program file, read once at start-up and shown one at
// a time in the panel's dialog area with "Ok", "Prev" and "Next".

#include <cstdint>
#include <string_view>

#include "foundation/short_string.h"
#include "widgets/buttons.h"

// One page as stored: its lines still scrambled.
struct HelpPage {
  HelpPage* next = nullptr;
  HelpPage* previous = nullptr;
  std::uint8_t* text = nullptr;
  std::uint16_t size = 0;
};

struct HelpPages {
  std::int16_t x = 25;   // left edge of the text
  std::int16_t y = 560;  // top of the first line
  std::uint8_t colour = 8;
  std::uint8_t font = 4;
  HelpPage* first = nullptr;
  HelpPage* current = nullptr;  // the page shown; it stays when the viewer closes
};
extern HelpPages helpPages;

extern Button helpOkButton;
extern Button helpPreviousButton;
extern Button helpNextButton;

// Reads every page from the data appended to the program file; the current page becomes the
// first. False when the file, its trailer, a record or an allocation fails, or when there is no
// page at all; nothing read is kept then.
bool ReadHelpData(std::string_view programFile, HelpPages& pages);
// Gives the pages' memory back (the program keeps its pages to the end; the fuzzing harness
// reads them again and again).
void FreeHelpPages(HelpPages& pages);
// One line of a page from `position` (0-based), unscrambled and cut at 255 characters; moves
// `position` past the line's end and answers whether the page has ended there.
bool DecodeHelpLine(const HelpPage& page, std::uint16_t& position, ShortString& text);
// The current page in the text area, as far as the area reaches, each line cut at its width.
void DrawHelpPage();
// The viewer's frame, title and sunken text panel with the current page (no buttons).
void DrawHelpDialog();
// Start-up: the viewer takes its place among the dialog area's dialogs.
void InitHelpViewer();
// Opens the viewer on the current page in the dialog area ("Help" and F1).
void OpenHelp();
// As its "Ok" does: the sample list and the song's title come back.
void CloseHelp();
// The viewer's own buttons, one action a call: "Ok" closes, "Next" and "Prev" turn the page.
void HelpHandler();
// Takes the viewer's three buttons out of the button list.
void RemoveHelpButtons();
