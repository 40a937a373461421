/*
 * Runs a modal window in which the user walks through folders and drives until a file is picked or
 * the choice is cancelled. FileSelector draws the window, then alternates ReadList, which expands
 * the mask and fills and sorts the entries, with RunLoop, which polls keys and mouse until ok or
 * cancel is raised. Ok on a directory, or a click on a drive letter, rewrites the caller's mask
 * and leads to another read; ok on a file ends the run. The single `run` object carries the state
 * between these functions, so an idle operation must not open a second selector. Start position
 * and idle operation have to be set before the call.
 */
#include "screens/file_selector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "pc/program_interface.h"
#include "pc/program_types.h"
#include "screens/message_boxes.h"
#include "widgets/buttons.h"

SelectorColours selectorColours;

namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanPageUp = 0x49;
constexpr std::uint8_t kScanPageDown = 0x51;
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kMaxDrives = 8;
constexpr int kRowHeight = 14;
constexpr int kPathLineWidth = 240;
// Whole entries that fit the 5600 bytes; Append doubles from here when a folder holds more.
constexpr std::size_t kFirstCapacity = kSelectorListBytes / sizeof(DirEntry);
constexpr char kNotEnoughMemoryText[] = "Sorry, not enough memory.";

// A list position: `top` is the 1-based number of the entry in the first row, `row` counts from 0.
// Top 5 and row 2 mean the seventh entry.
struct Position {
  std::size_t top = 1;
  std::size_t row = 0;
};

// One run's state. Buttons are registered while the window is open, so they live here.
struct SelectorRun {
  std::int16_t x = 0;
  std::int16_t y = 0;
  ShortString* mask = nullptr;  // the caller's
  ShortString savedMask;
  std::uint8_t attributeSet = 0;
  DirEntry* entries = nullptr;  // a block of the memory pool, grown while a folder is read
  std::size_t capacity = 0;
  ListPosition list;
  std::uint8_t driveCount = 1;
  std::string directory;  // the expanded mask: directory, name and extension
  std::string name;
  std::string extension;
  bool ok = false;
  bool cancel = false;
  bool driveChanged = false;
  // False after a failed or incomplete read, which lets ClickDrive try the drive already shown
  // once more.
  bool listingOk = false;
  // The row now inverted on screen; DrawList needs it to undo the old highlight after the list
  // position has moved on.
  std::size_t drawnRow = 0;
  ThumbGeometry drawnThumb;
  Button up;
  Button down;
  Button okButton;
  Button cancelButton;
};

SelectorRun run;
Position startPosition;
Position endPosition;
SelectorIdle idleOperation = nullptr;

std::int16_t X(int dx) {
  return static_cast<std::int16_t>(run.x + dx);
}
std::int16_t Y(int dy) {
  return static_cast<std::int16_t>(run.y + dy);
}

// The difference is unsigned: if the count falls back below `start`, as the BIOS count does at
// midnight, it becomes huge and the wait ends early instead of hanging.
void WaitTicks(std::uint32_t ticks) {
  const std::uint32_t start = BiosTickCount();
  while (BiosTickCount() - start < ticks) pc::Halt();
}

// --- The list block ---

bool Append(const DirEntry& entry) {
  if (run.list.count == run.capacity) {
    const std::size_t capacity = std::max(kFirstCapacity, run.capacity * 2);
    auto* block = static_cast<DirEntry*>(PoolAllocate(capacity * sizeof(DirEntry)));
    if (block == nullptr) return false;
    std::memcpy(block, run.entries, run.list.count * sizeof(DirEntry));
    PoolFree(run.entries);
    run.entries = block;
    run.capacity = capacity;
  }
  run.entries[run.list.count++] = entry;
  return true;
}

// Null for an empty list, so callers must test it. Selected() counts from 1, the array from 0.
const DirEntry* SelectedEntry() {
  if (run.list.count == 0 || run.list.Selected() > run.list.count) return nullptr;
  return &run.entries[run.list.Selected() - 1];
}

bool SelectedIsFile() {
  const DirEntry* entry = SelectedEntry();
  return entry != nullptr && !entry->IsDirectory();
}

// Directory (up to its last backslash or colon), name, and extension from its last dot.
void SplitMask(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\:");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  run.directory = path.substr(0, nameStart);
  run.name = path.substr(nameStart, dot - nameStart);
  run.extension = path.substr(dot);
}

// The drive the list shows, 0 for A:.
int ShownDrive() {
  if (run.directory.size() < 2 || run.directory[1] != ':') return -1;
  const char letter = run.directory[0];
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// --- Drawing ---

void DrawDriveColumn() {
  const int bottom = 146 + kRowHeight * run.driveCount;
  FillBox(X(195), Y(143), X(215), Y(bottom), selectorColours.field);
  FrameBox(X(195), Y(143), X(215), Y(bottom), kBlack);
  for (int n = 0; n < run.driveCount; ++n) {
    const char letter[] = {static_cast<char>('A' + n), ':', '\0'};
    DrawText(X(199), Y(145 + kRowHeight * n), letter, kBlack);
  }
}

// Exclusive-or with the field colour swaps field and black: with field 7, 7 becomes 0 and 0
// becomes 7. A second call would undo the first, so DrawList repaints the column before each one.
// The write mode must go back to replace, or later drawing would be combined with the screen too.
void InvertDriveLetter() {
  const int drive = ShownDrive();
  if (drive < 0 || drive >= run.driveCount) return;
  SetWriteOp(kWriteXor);
  FillBox(X(196), Y(145 + kRowHeight * drive), X(214), Y(158 + kRowHeight * drive),
          selectorColours.field);
  SetWriteOp(kWriteReplace);
}

// Shows the path that "Ok" would answer while a file is highlighted; for a directory or an empty
// list it shows the mask instead.
void DrawPathLine() {
  FillBox(X(21), Y(21), X(274), Y(39), selectorColours.field);
  std::string path = run.directory;
  const DirEntry* entry = SelectedEntry();
  if (entry != nullptr && !entry->IsDirectory()) {
    path += entry->Bare();
  } else {
    path += run.name + run.extension;
  }
  LowerName(path);
  DrawText(X(29), Y(24), FitPathLine(path, kPathLineWidth), kBlack);
}

void InvertHighlight(std::size_t row) {
  const int r = static_cast<int>(row);
  SetWriteOp(kWriteXor);
  FillBox(X(23), Y(63 + kRowHeight * r), X(157), Y(76 + kRowHeight * r), selectorColours.field);
  SetWriteOp(kWriteReplace);
}

void DrawScrollBar() {
  const ThumbGeometry thumb = Thumb(run.list);
  // Moving within a long list often leaves the thumb where it is; nothing is repainted then.
  if (thumb == run.drawnThumb) return;
  run.drawnThumb = thumb;
  const int half = thumb.HalfHeight();
  const int top = thumb.centre - half;
  const int bottom = thumb.centre + half;
  // Track is painted just above and below the thumb, between the arrow buttons that end at 75 and
  // begin at 245. A thumb touching an arrow leaves no strip on that side.
  if (top - 1 >= 75) FillBox(X(160), Y(75), X(175), Y(top - 1), selectorColours.track);
  if (bottom <= 245) FillBox(X(160), Y(bottom), X(175), Y(245), selectorColours.track);
  FillBox(X(160), Y(top), X(175), Y(bottom), selectorColours.thumb);
  FrameBox(X(160), Y(top), X(175), Y(bottom), kBlack);
  FrameBox(X(160), Y(60), X(175), Y(260), kBlack);
}

// Brings the screen in line with a list position that has already been changed. A full change
// repaints the rows, which also wipes the old highlight; otherwise the old row is inverted back
// first. kNone returns before the pacing wait.
void DrawList(ListChange change) {
  if (change == ListChange::kNone) return;
  MouseHide();
  DrawPathLine();
  if (change == ListChange::kFull) {
    for (std::size_t k = 0; k < kSelectorRows; ++k) {
      const int r = static_cast<int>(k);
      FillBox(X(21), Y(63 + kRowHeight * r), X(159), Y(76 + kRowHeight * r), selectorColours.field);
      const std::size_t n = run.list.top + k;
      // Rows past the last entry stay blank, which clears what a longer list left there.
      if (n <= run.list.count) {
        DrawText(X(29), Y(63 + kRowHeight * r), ShortString(run.entries[n - 1].View()), kBlack);
      }
    }
    DrawDriveColumn();
    InvertDriveLetter();
  } else {
    InvertHighlight(run.drawnRow);
  }
  InvertHighlight(run.list.row);
  run.drawnRow = run.list.row;
  DrawScrollBar();
  MouseShow();
  // Paces the arrows' auto-repeat.
  if (ButtonHeld(run.up) || ButtonHeld(run.down)) WaitTicks(1);
}

void DrawWindow() {
  const std::int16_t x = run.x;
  const std::int16_t y = run.y;
  FillBox(x, y, X(295), Y(280), selectorColours.window);
  FrameBoxThick(X(1), Y(1), X(294), Y(279), selectorColours.frame, 3);
  FrameBox(x, y, X(295), Y(280), kBlack);
  FillBox(X(20), Y(20), X(275), Y(40), selectorColours.field);
  FrameBox(X(20), Y(20), X(275), Y(40), kBlack);
  FillBox(X(20), Y(60), X(175), Y(260), selectorColours.field);
  FrameBox(X(20), Y(60), X(175), Y(260), kBlack);
  FillBox(X(160), Y(60), X(175), Y(260), selectorColours.track);
  CreateStyledButton(X(160), Y(60), X(175), Y(75), "\x18", 1, kFontRom8x8, 1, 1, run.up);
  CreateStyledButton(X(160), Y(245), X(175), Y(260), "\x19", 1, kFontRom8x8, 1, 1, run.down);
  CreateButton(X(195), Y(60), X(275), Y(85), "Ok", 1, run.okButton);
  CreateButton(X(195), Y(98), X(275), Y(123), "Cancel", 1, run.cancelButton);
  // Forgets the thumb of an earlier window, so the first DrawScrollBar does not take it for one
  // still on screen.
  run.drawnThumb = ThumbGeometry{};
}

// A to H: each drive in turn until DOS refuses one; the current drive is given back.
std::uint8_t CountDrives() {
  const std::uint8_t current = CurrentDrive();
  std::uint8_t count = 0;
  while (count < kMaxDrives) {
    SelectDrive(count);
    if (CurrentDrive() != count) break;
    ++count;
  }
  SelectDrive(current);
  return std::max<std::uint8_t>(count, 1);
}

// --- Reading ---

enum class SearchEnd { kNormal, kError, kFull };

// Appends each match to the list until DOS reports an error; "no more files" is the normal end.
SearchEnd Search(const std::string& pattern, std::uint8_t attributes, bool directoriesOnly) {
  SearchRecord record;
  std::uint16_t error = FindFirst(pattern, attributes, record);
  while (error == 0) {
    const bool directory = (record.attributes() & kDirectoryAttribute) != 0;
    // A DOS search for directories returns plain files as well, so these are dropped here. "."
    // would lead nowhere, while ".." is kept as the way up.
    const bool keep = !directoriesOnly || (directory && record.name() != ".");
    if (keep && !Append(MakeDirEntry(record.name(), record.attributes()))) return SearchEnd::kFull;
    error = FindNext(record);
  }
  return error == pc::dos_error::kNoMoreFiles ? SearchEnd::kNormal : SearchEnd::kError;
}

// Refills the list from the mask, reusing the block from its start. SplitMask must run before the
// searches, which build their patterns from its parts.
void ReadList(const ShortString& mask, Position wanted) {
  run.list = ListPosition{};
  const std::string expanded = FullPath(mask.View());
  SplitMask(expanded);
  SearchEnd end = SearchEnd::kNormal;
  if ((run.attributeSet & kDirectoryAttribute) != 0) {
    // Directories are sought with "*.*", since a pattern such as "*.MOD" would hide them. The
    // second search drops the directory attribute, or matching directories would be listed twice.
    end = Search(run.directory + "*.*", kDirectoryAttribute, true);
    if (end == SearchEnd::kNormal) {
      end = Search(run.directory + run.name + run.extension,
                   static_cast<std::uint8_t>(run.attributeSet & ~kDirectoryAttribute), false);
    }
  } else {
    end = Search(expanded, run.attributeSet, false);
  }
  run.listingOk = end == SearchEnd::kNormal;
  if (end == SearchEnd::kError) {
    ShortString text(kReadErrorText);
    // The first two characters name the drive, giving "Error reading drive A:". Entries read
    // before the failure are still sorted and shown.
    text.Append(std::string_view(expanded).substr(0, 2));
    MessageBox(text);
  } else if (end == SearchEnd::kFull) {
    MessageBox(kNotEnoughMemoryText);
  }
  std::sort(run.entries, run.entries + run.list.count, DirEntryBefore);

  // A wanted position is taken over only if its entry exists in this folder: top 5 and row 2 need
  // at least seven entries. Otherwise the list stays at its default position.
  if (wanted.top >= 1 && wanted.row < kSelectorRows && wanted.top + wanted.row <= run.list.count) {
    run.list.top = wanted.top;
    run.list.row = wanted.row;
  }
  // Keys typed during the read are dropped afterwards, so that they do not act on a list the user
  // had not yet seen.
  DrawList(ListChange::kFull);
  while (!KeyBufferEmpty()) ReadConsoleKey();
}

// --- The loop ---

void HandleKey() {
  const std::uint8_t key = ReadConsoleKey();
  if (key == kEnter) {
    run.ok = true;
  } else if (key == kEsc) {
    run.cancel = true;
  } else if (key == 0) {
    // Extended keys arrive as 0 followed by a scan code. The second byte is read even for keys not
    // handled, or it would be taken for a character on the next pass.
    switch (ReadConsoleKey()) {
      case kScanUp:
        DrawList(LineUp(run.list));
        break;
      case kScanDown:
        DrawList(LineDown(run.list));
        break;
      case kScanPageUp:
        DrawList(PageUp(run.list));
        break;
      case kScanPageDown:
        DrawList(PageDown(run.list));
        break;
      default:
        break;
    }
  }
}

// Leaves the loop through `ok`, with `driveChanged` telling FileSelector that the mask is already
// set. The mask carries no folder: drive 3 and "*.MOD" give "D:*.MOD".
void ClickDrive(int drive) {
  if (drive == ShownDrive() && run.listingOk) return;
  const char letter[] = {static_cast<char>('A' + drive), ':', '\0'};
  run.mask->Assign(std::string(letter) + run.name + run.extension);
  run.ok = true;
  run.driveChanged = true;
}

void HandleMouse() {
  if (ButtonClicked(run.okButton)) run.ok = true;
  if (ButtonClicked(run.cancelButton)) run.cancel = true;
  if (TakePress()) {
    std::int16_t mx = 0;
    std::int16_t my = 0;
    MouseGetPosition(mx, my);
    // The thumb's edges divide the track: a press above it pages up, one below it pages down.
    const ThumbGeometry thumb = Thumb(run.list);
    const int thumbTop = thumb.centre - thumb.HalfHeight();
    const int thumbBottom = thumb.centre + thumb.HalfHeight();
    if (MouseInside(X(21), Y(62), X(159), Y(258))) {
      // A press 100 pixels below the window's top gives row (100 - 62) / 14 = 2. The row is
      // selected first, so a double click confirms the entry under the cursor.
      DrawList(PointAtRow(run.list, static_cast<std::size_t>((my - run.y - 62) / kRowHeight)));
      if (TakeDoubleClick()) run.ok = true;
    } else if (MouseInside(X(196), Y(145), X(214), Y(145 + kRowHeight * run.driveCount))) {
      ClickDrive((my - run.y - 145) / kRowHeight);
    } else if (MouseInside(X(160), Y(75), X(175), Y(thumbTop))) {
      DrawList(PageUp(run.list));
      WaitTicks(2);
    } else if (MouseInside(X(160), Y(thumbBottom), X(175), Y(245))) {
      DrawList(PageDown(run.list));
      WaitTicks(2);
    }
  }
  if (ButtonHeld(run.up)) DrawList(LineUp(run.list));
  if (ButtonHeld(run.down)) DrawList(LineDown(run.list));
}

// Undoes DrawWindow and the mouse range; each exit after the window is drawn must pass here, or
// buttons of a closed window would stay registered.
void CloseWindow(const MouseRange& savedRange) {
  PoolFree(run.entries);
  run.entries = nullptr;
  run.capacity = 0;
  RemoveButton(run.up);
  RemoveButton(run.down);
  RemoveButton(run.okButton);
  RemoveButton(run.cancelButton);
  MouseLoadRange(savedRange);
  idleOperation = nullptr;
  // The click that chose a file is used up here, not offered to the displays beneath.
  ClearMouseEvents();
  run.mask = nullptr;
}

// The flags are cleared on entry, so FileSelector can call again after an error message without
// the old "Ok" ending the loop at once.
void RunLoop() {
  run.ok = false;
  run.cancel = false;
  run.driveChanged = false;
  while (!run.ok && !run.cancel) {
    if (!KeyBufferEmpty()) {
      HandleKey();
    } else {
      HandleMouse();
    }
    if (idleOperation != nullptr) {
      idleOperation();
    } else {
      pc::Halt();
    }
  }
}

}  // namespace

bool FileSelector(std::int16_t x, std::int16_t y, ShortString& mask, ShortString& result,
                  std::uint8_t attributeSet) {
  // Tested before anything is drawn or registered, so a refusal has only the idle operation to
  // forget.
  if (PoolLargestFree() < kSelectorListBytes) {
    MessageBox(kNotEnoughMemoryText);
    idleOperation = nullptr;
    return false;
  }
  run.x = x;
  run.y = y;
  run.mask = &mask;
  // The caller's mask is rewritten with each move, so its first value is kept for a cancel.
  run.savedMask = mask;
  run.attributeSet = attributeSet;
  SelectFont(kFontPanel);
  // A double click that opened the window must not choose its first entry.
  ClearMouseEvents();

  MouseHide();
  DrawWindow();
  const MouseRange savedRange = MouseSaveRange();
  MouseSetRange(x, y, X(295), Y(280));
  MouseShow();
  MouseSetPosition(X(150), Y(140));
  run.entries = static_cast<DirEntry*>(PoolAllocate(kFirstCapacity * sizeof(DirEntry)));
  if (run.entries == nullptr) {
    // The buttons' nodes took what the check above found: the window goes, their memory
    // comes back for the message's own button.
    CloseWindow(savedRange);
    MessageBox(kNotEnoughMemoryText);
    return false;
  }
  run.capacity = kFirstCapacity;
  run.driveCount = CountDrives();
  MouseHide();
  DrawDriveColumn();
  MouseShow();

  Position wanted = startPosition;
  bool chosen = false;
  for (bool reading = true; reading;) {
    ReadList(mask, wanted);
    for (;;) {
      RunLoop();
      // Must be tested before the selected entry: a drive click raises `ok` too, but the entry
      // highlighted then is not what was chosen.
      if (run.driveChanged) break;
      if (run.cancel) {
        reading = false;
        break;
      }
      if (SelectedIsFile()) {
        // Built as a std::string so that its length can be checked; `continue` then returns to the
        // same list with the window still open.
        std::string path = run.directory + std::string(SelectedEntry()->Bare());
        if (path.size() > ShortString::kCapacity) {
          MessageBox(kPathTooLongText);
          continue;
        }
        LowerName(path);
        result.Assign(path);
        chosen = true;
        reading = false;
        break;
      }
      // A directory is entered (its parent entry goes up); an empty list is read again.
      std::string next = run.directory;
      // With "*.MOD", entering "OLD" from "C:\MUS\" gives "C:\MUS\OLD\*.MOD"; the pattern goes
      // along into each folder.
      if (const DirEntry* entry = SelectedEntry()) {
        next += entry->Bare();
        next += '\\';
      }
      next += run.name + run.extension;
      if (next.size() > ShortString::kCapacity) {
        MessageBox(kPathTooLongText);
        continue;
      }
      mask.Assign(next);
      wanted = Position{};
      break;
    }
  }
  if (!chosen) mask = run.savedMask;

  // Kept after a cancel as well; a refusal for lack of memory leaves the earlier position.
  endPosition = Position{run.list.top, run.list.row};
  CloseWindow(savedRange);
  return chosen;
}

// Applies to the first read of each later run until it is set again. To reopen where the last run
// ended, the caller must pass on what GetSelectorPosition gives.
void SetSelectorPosition(std::size_t top, std::size_t row) {
  if (top == 0) return;
  startPosition = Position{top, row};
}

void GetSelectorPosition(std::size_t& top, std::size_t& row) {
  top = endPosition.top;
  row = endPosition.row;
}

void SetSelectorIdle(SelectorIdle operation) {
  idleOperation = operation;
}

// The field colour is also the exclusive-or value of both highlights, so a field of 0 would make
// them invisible.
void SetSelectorColours(std::uint8_t window, std::uint8_t frame, std::uint8_t field,
                        std::uint8_t track, std::uint8_t thumb) {
  selectorColours = SelectorColours{window, frame, field, track, thumb};
}
