/*
 * Keeps an emulated PC's text screen and BIOS data area in step, with emulated memory as the store
 * for mode, cursor and characters. Teletype output goes two ways: in mode 3 into the text buffer
 * at the cursor, and in any mode into a pending line that a line feed, a mode set or a clear hands
 * to the sink. A mode set finishes writing memory before the card and then the hook are told, so
 * both find the new mode there.
 */
#include "pc/video/video_bios.h"

#include "pc/program_types.h"

namespace pc {

namespace {
constexpr int kColumns = 80;
constexpr int kRows = 25;
}  // namespace

// The card, the hook and the sink can be attached only after construction, so this first mode set
// reaches memory alone; a card set later is not programmed until the next SetMode.
VideoBios::VideoBios(Memory& memory) : memory_(memory) {
  memory_.Write16(bda::kCrtcBase, 0x3D4);
  SetMode(3);
  SetCursorShape(6, 7);
}

void VideoBios::SetMode(std::uint8_t mode) {
  if (!pendingLine_.empty()) FlushLine();
  const bool text = mode == 3;
  memory_.Write8(bda::kVideoMode, mode);
  memory_.Write16(bda::kColumns, mode == 0x13 ? 40 : 80);
  memory_.Write16(bda::kPageSize, text ? 4096 : 0);
  memory_.Write16(bda::kPageStart, 0);
  memory_.Write8(bda::kActivePage, 0);
  // Stored as the row count less one: mode 12h has 480 / 16 = 30 rows, hence 29.
  memory_.Write8(bda::kRows, mode == 0x12 ? 29 : 24);
  memory_.Write8(bda::kCharacterHeight, text || mode == 0x12 ? 16 : 8);
  for (int page = 0; page < 8; ++page) memory_.Write16(bda::kCursorPosition + 2u * page, 0);
  if (text) {
    for (int i = 0; i < kColumns * kRows; ++i) {
      memory_.Write16(kTextBuffer + 2u * i, static_cast<std::uint16_t>(kTextAttribute << 8 | ' '));
    }
  }
  if (card_ != nullptr) card_->BiosSetMode(mode);
  if (modeHook_) modeHook_(mode);
}

FontInfo VideoBios::GetFontInfo(std::uint8_t selector) const {
  FontInfo info;
  if (card_ != nullptr) info.glyphs = card_->BiosFont(selector);
  info.bytesPerCharacter = memory_.Read8(bda::kCharacterHeight);
  info.rows = memory_.Read8(bda::kRows);
  return info;
}

void VideoBios::SetOverscan(std::uint8_t colour) {
  if (card_ != nullptr) card_->BiosSetOverscan(colour);
}

std::uint8_t VideoBios::Mode() const {
  return memory_.Read8(bda::kVideoMode);
}

void VideoBios::SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  memory_.Write8(bda::kCursorShape, endLine);
  memory_.Write8(bda::kCursorShape + 1, startLine);
}

void VideoBios::SetCursorPosition(std::uint8_t row, std::uint8_t column) {
  memory_.Write8(bda::kCursorPosition, column);
  memory_.Write8(bda::kCursorPosition + 1, row);
}

std::uint8_t VideoBios::CursorRow() const {
  return memory_.Read8(bda::kCursorPosition + 1);
}
std::uint8_t VideoBios::CursorColumn() const {
  return memory_.Read8(bda::kCursorPosition);
}

void VideoBios::ScrollUp() {
  // Copying from cell 0 onwards reads each row before it is overwritten: cell 0 takes cell 80, and
  // cell 80 is replaced later.
  for (int i = 0; i < kColumns * (kRows - 1); ++i) {
    memory_.Write16(kTextBuffer + 2u * i, memory_.Read16(kTextBuffer + 2u * (i + kColumns)));
  }
  for (int i = kColumns * (kRows - 1); i < kColumns * kRows; ++i) {
    memory_.Write16(kTextBuffer + 2u * i, static_cast<std::uint16_t>(kTextAttribute << 8 | ' '));
  }
}

void VideoBios::Teletype(char c) {
  int row = CursorRow();
  int column = CursorColumn();
  switch (c) {
    case '\r':
      column = 0;
      break;
    case '\n':
      ++row;
      // The column stays, since a line feed only moves down; an empty line is handed over too, so
      // blank lines reach the sink.
      FlushLine();
      break;
    case '\b':
      if (column > 0) --column;
      // The host's copy of the line loses the character too, as the screen will show.
      if (!pendingLine_.empty()) pendingLine_.pop_back();
      break;
    case '\a':
      break;
    default:
      if (Mode() == 3) {
        memory_.Write8(kTextBuffer + 2u * (row * kColumns + column), static_cast<std::uint8_t>(c));
      }
      pendingLine_ += c;
      // Wrapping at column 80 moves the cursor but does not end the pending line, so a long line
      // reaches the sink whole.
      if (++column == kColumns) {
        column = 0;
        ++row;
      }
  }
  if (row == kRows) {
    if (Mode() == 3) ScrollUp();
    row = kRows - 1;
  }
  SetCursorPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
}

void VideoBios::ClearScreen() {
  if (!pendingLine_.empty()) FlushLine();
  if (Mode() == 3) {
    for (int i = 0; i < kColumns * kRows; ++i) {
      memory_.Write16(kTextBuffer + 2u * i, static_cast<std::uint16_t>(kTextAttribute << 8 | ' '));
    }
  }
  SetCursorPosition(0, 0);
}

void VideoBios::WriteText(std::string_view text) {
  for (char c : text) Teletype(c);
}

void VideoBios::FlushLine() {
  // The sink gets a view of the buffer that is cleared next, so it must copy what it keeps.
  if (sink_) sink_(pendingLine_);
  pendingLine_.clear();
}

std::string VideoBios::TextLine(int row) const {
  std::string line;
  for (int column = 0; column < kColumns; ++column) {
    line += static_cast<char>(memory_.Read8(kTextBuffer + 2u * (row * kColumns + column)));
  }
  return line;
}

}  // namespace pc
