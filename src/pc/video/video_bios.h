#pragma once

#include <cstdint>

#include <functional>
#include <string>
#include <string_view>
#include "pc/program_types.h"

#include "pc/board/memory.h"

namespace pc {

// What the font information service (10h, AX=1130h) answers.

// The part of the video services that lives in the graphics card's own ROM.
class VideoCard {
 public:
  virtual ~VideoCard() = default;
  // Programs the card for a mode: registers, default palette, cleared display memory.
  virtual void BiosSetMode(std::uint8_t mode) = 0;
  virtual void BiosSetOverscan(std::uint8_t colour) = 0;
  // The ROM font of a selector (2 8×14, 3 8×8, 4 its upper half, 6 8×16, ...).
  virtual FarPtr BiosFont(std::uint8_t selector) const = 0;
};

// The video BIOS services (interrupt 10h) as far as the text screen needs them: mode set,
// cursor shape and position, teletype output, and the mode facts in the BIOS data area. Text
// written to the screen is also handed, line by line, to the host's console.
class VideoBios {
 public:
  static constexpr std::uint32_t kTextBuffer = 0xB8000;
  static constexpr std::uint8_t kTextAttribute = 0x07;
  using LineSink = std::function<void(std::string_view line)>;
  // Lets the graphics card model take part in a mode set (clearing its planes, palettes).
  using ModeHook = std::function<void(std::uint8_t mode)>;

  explicit VideoBios(Memory& memory);

  void SetMode(std::uint8_t mode);
  std::uint8_t Mode() const;
  void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
  // Function 11h, subfunction 30h.
  FontInfo GetFontInfo(std::uint8_t selector) const;
  // Function 10h, subfunction 01h: the border colour (it also turns the display back on).
  void SetOverscan(std::uint8_t colour);
  void SetCursorPosition(std::uint8_t row, std::uint8_t column);
  std::uint8_t CursorRow() const;
  std::uint8_t CursorColumn() const;
  void Teletype(char c);
  // Blanks the text screen and puts the cursor home (the scroll service with a whole window).
  void ClearScreen();
  void WriteText(std::string_view text);

  // The 80×25 text screen as lines of characters (trailing spaces kept).
  std::string TextLine(int row) const;

  void SetLineSink(LineSink sink) { sink_ = std::move(sink); }
  void SetModeHook(ModeHook hook) { modeHook_ = std::move(hook); }
  void SetCard(VideoCard* card) { card_ = card; }

 private:
  void ScrollUp();
  void FlushLine();

  Memory& memory_;
  LineSink sink_;
  ModeHook modeHook_;
  VideoCard* card_ = nullptr;
  std::string pendingLine_;
};

}  // namespace pc
