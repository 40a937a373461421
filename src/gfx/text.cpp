// Text drawing in the 8-pixel ROM fonts and the proportional panel font, and the line editor.
#include <algorithm>
#include <array>
#include <string>

#include "foundation/services.h"
#include "gfx/fonts.h"
#include "gfx/vga_registers.h"

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanInsert = 0x52;
constexpr std::uint8_t kScanDelete = 0x53;

// A range test, so the ROM slots have to stay numbered together with no other slot between them.
bool IsRomSlot(std::uint8_t slot) {
  return slot >= kFontRom8x8 && slot <= kFontRom8x16;
}

// Each character's strokes spill into the next byte column; they are written together with
// the next character's left part, and a final blank glyph writes out the last spill. Only ink
// pixels change.
void DrawEightPixelText(std::int16_t x, std::int16_t y, const ShortString& text,
                        std::uint8_t colour) {
  const std::uint8_t* font = graphicsState.currentFont;
  // Capped at the number of rows carry can hold.
  const int height = std::min<int>(graphicsState.glyphHeight, 16);
  if (font == nullptr) return;
  ProgramColourDrawing(colour);
  std::array<std::uint8_t, 16> carry{};
  const int s = static_cast<std::uint16_t>(x) & 7;
  std::uint16_t address = PixelOffset(x, y);
  for (std::size_t i = 0; i <= text.Size(); ++i) {
    const std::uint8_t code = i < text.Size() ? static_cast<std::uint8_t>(text[i]) : 0;
    for (int r = 0; r < height; ++r) {
      const std::uint8_t glyph = font[code * height + r];
      // At s = 3 a row of FFh splits into 1Fh for this byte and E0h for the next; at s = 0 nothing
      // spills over.
      const auto left = static_cast<std::uint8_t>(glyph >> s);
      const auto right = static_cast<std::uint8_t>((glyph << (8 - s)) & 0xFF);
      // The old spill and the new left part share a byte but never a pixel, so one mask serves
      // both.
      vga::SetBitMask(static_cast<std::uint8_t>(carry[r] | left));
      carry[r] = right;
      vga::Touch(static_cast<std::uint16_t>(address + r * graphicsState.bytesPerLine));
    }
    ++address;
  }
}

void DrawProportionalText(std::int16_t x, std::int16_t y, const ShortString& text,
                          std::uint8_t colour) {
  const std::uint8_t* font = graphicsState.currentFont;
  if (font == nullptr) return;
  const int rows = font[0];
  constexpr int kRowBytes = static_cast<int>(kGlyphRecordBytes) - 1;
  const std::uint8_t savedOp = graphicsState.writeOp;
  // This font is drawn in replace mode whatever the caller chose; the caller's value goes back as
  // soon as the registers are programmed.
  graphicsState.writeOp = kWriteReplace;
  ProgramColourDrawing(colour);
  graphicsState.writeOp = savedOp;
  for (std::size_t i = 0; i < text.Size(); ++i) {
    // After the row count in font[0] come records of fixed size: a width byte, then the glyph's
    // rows at (width + 7) / 8 bytes each.
    const std::uint8_t* record = font + 1 + kGlyphRecordBytes * static_cast<std::uint8_t>(text[i]);
    const int width = record[0];
    const int bytes = (width + 7) / 8;
    // Other widths draw nothing but still move x on below.
    if (width > 0 && width <= 32) {
      const int s = static_cast<std::uint16_t>(x) & 7;
      // Marks the real columns: width 10 takes 2 bytes and keeps FFC0h, which drops the six
      // padding bits.
      const std::uint64_t keep = ((std::uint64_t{1} << width) - 1) << (8 * bytes - width);
      for (int r = 0; r < rows; ++r) {
        std::uint64_t bits = 0;
        for (int j = 0; j < bytes; ++j) {
          // Rows that would reach past the glyph's record count as background.
          const int at = r * bytes + j;
          bits = bits << 8 | (at < kRowBytes ? record[1 + at] : 0xFF);
        }
        // A 0 bit is ink in this font, hence the inversion. The byte gained by << 8 catches what
        // the shift pushes out at the right, so bytes + 1 columns are written.
        const std::uint64_t ink = (~bits & keep) << 8 >> s;
        const std::uint16_t address = PixelOffset(x, static_cast<std::int16_t>(y + r));
        for (int j = 0; j <= bytes; ++j) {
          vga::SetBitMask(static_cast<std::uint8_t>(ink >> (8 * (bytes - j))));
          vga::Touch(static_cast<std::uint16_t>(address + j));
        }
      }
    }
    // One blank column separates the characters.
    x = static_cast<std::int16_t>(x + width + 1);
  }
}

ShortString Slice(const ShortString& text, std::size_t from, std::size_t count) {
  // substr throws when its start lies past the end, so from is capped; a count that is too large
  // just runs to the end.
  return ShortString(text.View().substr(std::min(from, text.Size()), count));
}

std::int16_t Advance(char c) {
  return TextWidth(ShortString(std::string_view(&c, 1)));
}

}  // namespace

void DrawText(std::int16_t x, std::int16_t y, const ShortString& text, std::uint8_t colour) {
  if (IsRomSlot(graphicsState.currentSlot)) {
    DrawEightPixelText(x, y, text, colour);
  } else {
    DrawProportionalText(x, y, text, colour);
  }
}

ExtendedKey ReadExtendedKey() {
  const std::uint8_t code = ReadConsoleKey();
  // Only the zero that announces an extended key takes the next code as its scan code: a
  // Backspace typed ahead of a letter must stay a Backspace.
  if (code == 0 && ConsoleKeyWaiting()) return ExtendedKey{ReadConsoleKey(), true};
  // A zero with no key waiting behind it comes back as plain code 0.
  return ExtendedKey{code, false};
}

// Runs until Enter or a key from editCancel, updating text and screen after each accepted change.
// A cancel puts the first text back and leaves editCancelled true for the caller to test.
void EditText(std::int16_t x, std::int16_t y, ShortString& text, std::uint8_t colour) {
  GraphicsState& gs = graphicsState;
  gs.editCancelled = false;
  const ShortString original = text;
  const std::uint8_t savedOp = gs.writeOp;
  gs.editInsert = true;

  // X(i): where character i + 1 starts; beyond the end, after one more space.
  auto at = [&](std::size_t i) {
    // The extra space gives the caret a width when it stands behind the last character.
    const ShortString measured =
        i <= text.Size() ? Slice(text, 0, i) : ShortString(text.Str() + " ");
    return static_cast<std::int16_t>(x + TextWidth(measured));
  };
  const auto bottom = [&] { return static_cast<std::int16_t>(y + gs.fontHeight - 1); };

  std::size_t k = 0;
  int offset = gs.editStartOffset;
  if (offset > TextWidth(text)) {
    k = text.Size();
  } else if (offset > 0) {
    // With advances of 8, offset 20 goes to 12, 4 and -4 over three characters, so k = 2, the
    // character covering that pixel. An offset on a boundary, such as 16, picks the character to
    // its left, k = 1.
    std::size_t subtracted = 0;
    while (offset > 0 && subtracted < text.Size()) offset -= Advance(text[subtracted++]);
    k = subtracted - 1;
  }

  // Read before the text is drawn: this corner pixel has to show the background, as every erase
  // and the caret colour are based on it.
  const std::uint8_t background = ReadPixel(x, y);
  DrawText(x, y, text, colour);

  auto caret = [&] {
    gs.writeOp = kWriteXor;
    // With background 1 and colour 15 the box is XORed with 14, which swaps the two; a second
    // identical call swaps them back.
    const auto caretColour = static_cast<std::uint8_t>(background ^ colour);
    const auto right = static_cast<std::int16_t>(at(k + 1) - 2);
    // Full height while inserting, only the bottom three rows while overwriting.
    if (gs.editInsert) {
      FillBox(at(k), y, right, bottom(), caretColour);
    } else {
      FillBox(at(k), static_cast<std::int16_t>(y + gs.fontHeight - 3), right, bottom(),
              caretColour);
    }
    // redrawFrom needs replace mode, or its box would mix with the old pixels.
    gs.writeOp = kWriteReplace;
  };
  auto redrawFrom = [&](std::size_t from, int extra) {
    // Runs after text has changed, so at() measures the new end and extra adds the width that was
    // lost. Deleting one of five 8-pixel characters erases up to x + 32 + 8, the old end.
    FillBox(at(from), y, static_cast<std::int16_t>(at(text.Size()) + extra), bottom(), background);
    DrawText(at(from), y, Slice(text, from, ShortString::kCapacity), colour);
  };

  bool done = false;
  while (!done) {
    caret();
    const ExtendedKey key = ReadExtendedKey();
    // Removed before the key acts, while k, text and editInsert are still those it was drawn with;
    // otherwise the second XOR would not match the first.
    caret();
    if (key.extended) {
      switch (key.code) {
        case kScanInsert:
          gs.editInsert = !gs.editInsert;
          break;
        case kScanHome:
          k = 0;
          break;
        case kScanEnd:
          k = text.Size();
          break;
        case kScanLeft:
          if (k > 0) --k;
          break;
        case kScanRight:
          if (k < text.Size()) ++k;
          break;
        case kScanDelete:
          if (k < text.Size()) {
            // Measured before the character is gone.
            const int extra = Advance(text[k]);
            std::string edited = text.Str();
            edited.erase(k, 1);
            text.Assign(edited);
            redrawFrom(k, extra);
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (key.code == kBackspace) {
      if (k > 0) {
        const int extra = Advance(text[k - 1]);
        std::string edited = text.Str();
        edited.erase(k - 1, 1);
        text.Assign(edited);
        --k;
        redrawFrom(k, extra);
      }
    } else if (gs.editCancel.test(key.code)) {
      // Tested before Enter and editAccepted, so a key that is in more than one set cancels.
      gs.editCancelled = true;
    } else if (key.code == kEnter) {
      done = true;
    } else if (gs.editAccepted.test(key.code)) {
      const char c = static_cast<char>(key.code);
      // Built aside and adopted only if it fits; a refused key changes neither text nor k. The
      // width has to stay below editMaxWidth, not just reach it.
      std::string candidate = text.Str();
      int extra = 0;
      if (gs.editInsert) {
        candidate.insert(k, 1, c);
      } else if (k < text.Size()) {
        // A narrower character pulls the end of the text in: 5 pixels replacing 8 leave 3 more to
        // erase.
        extra = std::max(0, Advance(text[k]) - Advance(c));
        candidate[k] = c;
      } else {
        candidate.push_back(c);
      }
      // A text never grows past what its record holds.
      if (candidate.size() <= ShortString::kCapacity &&
          TextWidth(ShortString(candidate)) < gs.editMaxWidth) {
        text.Assign(candidate);
        redrawFrom(k, extra);
        ++k;
      }
    }
    if (gs.editCancelled) done = true;
  }

  if (gs.editCancelled) {
    // Measured while text still holds the edited version, so that all of it is wiped. The original
    // is not drawn again here.
    FillBox(x, y, static_cast<std::int16_t>(at(text.Size()) + 7), bottom(), background);
    text = original;
  }
  gs.writeOp = savedOp;
  // The offset serves one call; the next starts at the first character unless it is set again.
  gs.editStartOffset = 0;
}
