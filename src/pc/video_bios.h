#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/memory.h"

namespace pc {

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
  void SetCursorPosition(std::uint8_t row, std::uint8_t column);
  std::uint8_t CursorRow() const;
  std::uint8_t CursorColumn() const;
  void Teletype(char c);
  void WriteText(std::string_view text);

  // The 80×25 text screen as lines of characters (trailing spaces kept).
  std::string TextLine(int row) const;

  void SetLineSink(LineSink sink) { sink_ = std::move(sink); }
  void SetModeHook(ModeHook hook) { modeHook_ = std::move(hook); }

 private:
  void ScrollUp();
  void FlushLine();

  Memory& memory_;
  LineSink sink_;
  ModeHook modeHook_;
  std::string pendingLine_;
};

}  // namespace pc
