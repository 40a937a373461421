/*
 * Loads the help pages into a doubly linked list and shows one of them in the dialog area.
 * ReadHelpData must run before there is anything to show; OpenHelp then draws the frame and page
 * and creates the buttons, and HelpHandler turns pages by moving `helpPages.current` and
 * redrawing. Pages stay scrambled in memory and are decoded line by line at each drawing.
 * InitHelpViewer registers the button removal that CloseDialog needs when another dialog takes the
 * area.
 */
#include "screens/help_viewer.h"

#include "foundation/appended_data.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "screens/dialog_parts.h"
#include "screens/help_format.h"
#include "screens/main_panel.h"
#include "visuals/main_screen.h"
#include "visuals/status_fields.h"

HelpPages helpPages;
Button helpOkButton;
Button helpPreviousButton;
Button helpNextButton;

namespace {

// The sunken panel's inside; the page is drawn within it.
constexpr std::int16_t kTextRight = 388;
constexpr std::int16_t kTextBottom = 759;
constexpr std::uint8_t kTitleColour = 12;
constexpr std::uint8_t kBackground = 4;

// Without pages both pointers are null, so FirstPage and LastPage are both true and neither "Prev"
// nor "Next" is enabled.
bool FirstPage() {
  return helpPages.current == helpPages.first;
}
bool LastPage() {
  return helpPages.current == nullptr || helpPages.current->next == nullptr;
}

// A line as wide as the text area allows from x.
void CutToWidth(ShortString& text, std::int16_t x) {
  // Both edges count: from x = 25 there is room for 388 - 25 + 1 = 364 pixels.
  const int room = kTextRight - x + 1;
  if (TextWidth(text) <= room) return;
  std::string_view view = text.View();
  while (!view.empty() && TextWidth(ShortString(view)) > room) view.remove_suffix(1);
  text = ShortString(view);
}

void ClearTextArea() {
  FillBox(16, 556, kTextRight, kTextBottom, kBackground);
}

// Expects `current` to be set to the new page already, since the button states follow from it. The
// area is cleared first, or longer lines of the old page would show behind the new text.
void ShowTurnedPage() {
  MouseHide();
  if (FirstPage()) {
    DisableButton(helpPreviousButton);
  } else {
    EnableButton(helpPreviousButton);
  }
  if (LastPage()) {
    DisableButton(helpNextButton);
  } else {
    EnableButton(helpNextButton);
  }
  ClearTextArea();
  DrawHelpPage();
  MouseShow();
}

}  // namespace

bool ReadHelpData(std::string_view programFile, HelpPages& pages) {
  pages.first = nullptr;
  pages.current = nullptr;
  std::uint16_t file = 0;
  if (!OpenAppendedPart(programFile, AppendedPart::kHelp, file)) return false;
  HelpPage* last = nullptr;
  bool complete = false;
  for (;;) {
    std::uint8_t lengthBytes[2] = {};
    // Running out of data before the end marker leaves `complete` false, and the pages read so far
    // are given up below.
    if (!ReadBlock(file, lengthBytes, sizeof lengthBytes)) break;
    const auto length = static_cast<std::uint16_t>(lengthBytes[0] | lengthBytes[1] << 8);
    if (length == kHelpEndMarker) {
      complete = true;
      break;
    }
    auto* page = static_cast<HelpPage*>(PoolAllocate(sizeof(HelpPage)));
    // An empty page still gets one byte, so a null pointer here means a failed allocation.
    auto* text = static_cast<std::uint8_t*>(PoolAllocate(length == 0 ? 1 : length));
    // The text is read only when both blocks exist. This page is not linked yet, so FreeHelpPages
    // would miss it and it is freed here.
    if (page == nullptr || text == nullptr || !ReadBlock(file, text, length)) {
      PoolFree(page);
      PoolFree(text);
      break;
    }
    *page = HelpPage{nullptr, last, text, length};
    if (last == nullptr) {
      pages.first = page;
    } else {
      last->next = page;
    }
    last = page;
  }
  CloseFile(file);
  // Help data without a page has nothing to show: as good as none.
  if (!complete || pages.first == nullptr) {
    FreeHelpPages(pages);
    return false;
  }
  pages.current = pages.first;
  return true;
}

void FreeHelpPages(HelpPages& pages) {
  for (HelpPage* page = pages.first; page != nullptr;) {
    // The link is fetched before its page is freed. The pointers are cleared at the end, so a
    // second call finds nothing to free.
    HelpPage* next = page->next;
    PoolFree(page->text);
    PoolFree(page);
    page = next;
  }
  pages.first = nullptr;
  pages.current = nullptr;
}

bool DecodeHelpLine(const HelpPage& page, std::uint16_t& position, ShortString& text) {
  std::string line;
  // A line ends at its 0Dh or with the page's bytes, whichever comes first.
  while (position < page.size && page.text[position] != kHelpLineEnd) {
    // The line's length doubles as the character's index in the key: 'A' (41h) is stored as C7h in
    // first place and as C6h in second. Characters past 255 are skipped, but the position still
    // moves to the line's end.
    if (line.size() < 255) {
      line.push_back(static_cast<char>(page.text[position] ^
                                       static_cast<std::uint8_t>(helpKey + line.size())));
    }
    ++position;
  }
  if (position < page.size) ++position;
  text = ShortString(line);
  // The page end is compared as stored, since only the characters within a line are scrambled.
  return position >= page.size || page.text[position] == kHelpPageEnd;
}

// The caller hides the cursor. The font has to be selected before its height is read; with
// 16-pixel lines from y = 560, twelve lines fit above 759.
void DrawHelpPage() {
  const HelpPage* page = helpPages.current;
  if (page == nullptr) return;
  SelectFont(helpPages.font);
  const int lineHeight = graphicsState.fontHeight;
  std::uint16_t position = 0;
  bool end = false;
  for (int row = helpPages.y; !end && row + lineHeight - 1 <= kTextBottom; row += lineHeight) {
    ShortString line;
    end = DecodeHelpLine(*page, position, line);
    CutToWidth(line, helpPages.x);
    DrawText(helpPages.x, static_cast<std::int16_t>(row), line, helpPages.colour);
    // A line of no height would never reach the bottom.
    if (lineHeight == 0) break;
  }
}

// Also handed to SetDialogDrawer, so it draws from the current state alone and creates no buttons.
void DrawHelpDialog() {
  ClearDialogArea();
  BevelBoxThick(0, 525, 404, 800, 7, 5, 3);
  SelectFont(kFontPanel);
  DrawText(180, 535, "H E L P", kTitleColour);
  BevelBox(15, 555, 389, 760, 5, 7);
  DrawHelpPage();
}

void InitHelpViewer() {
  RegisterDialog(kHelpDialog, helpButton, RemoveHelpButtons);
}

void OpenHelp() {
  // Read before CloseDialog resets it; reopening the viewer then leaves the mouse where it is.
  const bool alreadyOpen = coreState.openDialog == kHelpDialog;
  CloseDialog();
  ScrollToDialogArea();
  MouseHide();
  DrawHelpDialog();
  MouseShow();
  if (!alreadyOpen) MouseSetPosition(202, 780);
  coreState.openDialog = kHelpDialog;
  SetDialogDrawer(kHelpDialog, DrawHelpDialog);
  LatchButton(helpButton);
  DisableButton(helpButton);
  CreateButton(71, 770, 131, 790, "Ok", 1, helpOkButton);
  // The page shown last time may be the first, the last or one between, so the buttons start in
  // the matching state.
  CreateButton(252, 770, 312, 790, "Prev", FirstPage() ? 0 : 1, helpPreviousButton);
  CreateButton(323, 770, 383, 790, "Next", LastPage() ? 0 : 1, helpNextButton);
}

// The counterpart of OpenHelp: the panel button latched and disabled there is released here.
void CloseHelp() {
  MouseHide();
  RemoveHelpButtons();
  coreState.openDialog = 0;
  DrawSampleList();
  DrawSongInfo();
  EnableButton(helpButton);
  UnlatchButton(helpButton);
  MouseShow();
}

void HelpHandler() {
  if (ButtonClicked(helpOkButton)) return CloseHelp();
  if (ButtonClicked(helpNextButton)) {
    // The button state alone is not relied on: with no next page, or no page at all, the current
    // one stays.
    if (!LastPage()) helpPages.current = helpPages.current->next;
    ShowTurnedPage();
    return;
  }
  if (ButtonClicked(helpPreviousButton)) {
    if (helpPages.current != nullptr && helpPages.current->previous != nullptr)
      helpPages.current = helpPages.current->previous;
    ShowTurnedPage();
  }
}

// Shared by CloseHelp and, through the registration, by CloseDialog.
void RemoveHelpButtons() {
  RemoveButton(helpOkButton);
  RemoveButton(helpPreviousButton);
  RemoveButton(helpNextButton);
}
