/*
 * Paints the card's display memory as RGB pixels. Render works out the geometry, resizes the
 * picture when it differs and hands over to the planar, chained or text painter, which all read
 * the stored state_. Only the planar painter is incremental: it repaints a row when one of its
 * memory blocks has a newer generation or when the row holds a colour whose palette entry changed.
 * The other two paint the whole picture each time.
 */
#include "pc/vga_render.h"

#include <algorithm>

namespace pc {

namespace {

// Byte b of planes as eight pixels of one bit each, pixel 0 (bit 7) in the lowest byte.
struct PlaneSpread {
  std::array<std::uint64_t, 256> table{};
  constexpr PlaneSpread() {
    for (int b = 0; b < 256; ++b) {
      std::uint64_t v = 0;
      // Byte 80h becomes 0000000000000001h and byte 01h becomes 0100000000000000h.
      for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>((b >> (7 - i)) & 1) << (8 * i);
      table[b] = v;
    }
  }
};
constexpr PlaneSpread kSpread;

std::uint32_t ColourOf(const Vga& vga, std::uint8_t dacIndex) {
  return DacToRgb(vga.dac().Entry(dacIndex & vga.dac().PelMask()));
}

template <std::size_t N>
void SixteenColours(const Vga& vga, std::array<std::uint32_t, N>& palette) {
  for (int c = 0; c < 16; ++c) {
    palette[c] = ColourOf(vga, vga.attribute().DacIndex(static_cast<std::uint8_t>(c)));
  }
}

// Eight pixels of one byte column of the four planes; answers the colour indices they use, a
// bit each.
inline std::uint16_t SpreadByte(const std::uint8_t* const planes[4], std::size_t offset,
                                const std::uint32_t* palette, std::uint32_t* out) {
  // Each table byte is 0 or 1, so shifting by up to 3 never spills into the next pixel. A pixel
  // set in planes 0 and 2 ends up as 0101b, colour 5.
  const std::uint64_t indices =
      kSpread.table[planes[0][offset]] | kSpread.table[planes[1][offset]] << 1 |
      kSpread.table[planes[2][offset]] << 2 | kSpread.table[planes[3][offset]] << 3;
  unsigned used = 0;
  for (int i = 0; i < 8; ++i) {
    const unsigned index = (indices >> (8 * i)) & 0x0F;
    out[i] = palette[index];
    used |= 1u << index;
  }
  return static_cast<std::uint16_t>(used);
}

// One row; answers the colour indices it holds.
std::uint16_t PlanarRow(const Vga& vga, std::uint16_t offset, int bytes,
                        const std::uint32_t* palette, std::uint32_t* out) {
  const std::uint8_t* const planes[4] = {vga.planes().Plane(0), vga.planes().Plane(1),
                                         vga.planes().Plane(2), vga.planes().Plane(3)};
  std::uint16_t used = 0;
  for (int column = 0; column < bytes; ++column) {
    // The cast wraps the address at 64 KB: a row starting at FFF0h goes on at 0000h after 16
    // bytes.
    used |=
        SpreadByte(planes, static_cast<std::uint16_t>(offset + column), palette, out + 8 * column);
  }
  return used;
}

}  // namespace

std::uint32_t VgaRenderer::BorderColour(const Vga& vga) {
  if (!vga.attribute().DisplayEnabled()) return 0;
  return ColourOf(vga, vga.attribute().Register(VgaAttribute::kOverscan));
}

const RgbImage& VgaRenderer::Render(const Vga& vga) {
  const VgaCrtc::Timing timing = vga.crtc().CurrentTiming();
  State state;
  state.kind = vga.DisplayKind();
  state.start = vga.crtc().StartAddress();
  state.enabled = vga.attribute().DisplayEnabled();
  // 400 display lines at 2 scan lines per row make 200 rows. In text mode the result counts
  // character rows, hence the factor of 16 below. The max prevents a division by zero.
  const int lines = timing.displayLines / std::max(1, vga.crtc().ScanLinesPerRow());
  std::array<std::uint32_t, 16> palette{};
  switch (state.kind) {
    case Vga::Kind::kPlanar:
      state.width = timing.displayCharacters * 8;
      state.height = lines;
      // The offset register counts two bytes per plane here, so 40 gives 80 bytes; in the chained
      // case below the same 40 gives 320 pixels.
      state.stride = vga.crtc().Register(VgaCrtc::kOffset) * 2;
      if (state.enabled) SixteenColours(vga, palette);
      break;
    case Vga::Kind::kChained:
      state.width = timing.displayCharacters * 4;
      state.height = lines;
      state.stride = vga.crtc().Register(VgaCrtc::kOffset) * 8;
      break;
    case Vga::Kind::kText:
      state.width = timing.displayCharacters * 8;
      state.height = lines * 16;
      break;
  }
  if (image_.width != state.width || image_.height != state.height) {
    image_.width = state.width;
    image_.height = state.height;
    image_.pixels.assign(static_cast<std::size_t>(state.width) * state.height, 0);
    valid_ = false;
  }
  // Every row counts as redrawn unless the planar painter clears its flag.
  redrawn_.assign(static_cast<std::size_t>(state.height), 1);
  if (!state.enabled) {
    std::fill(image_.pixels.begin(), image_.pixels.end(), 0);
    state_ = state;
    // The picture is now black, so the next enabled one must be painted in full.
    valid_ = false;
    return image_;
  }
  if (state.kind == Vga::Kind::kPlanar) {
    const bool full = !valid_ || !(state == state_);
    std::uint16_t recoloured = 0;
    for (int c = 0; c < 16; ++c) {
      // A change of entry 3 sets bit 3, which is later matched against the colours each row holds.
      // A palette change thus repaints only the rows that show it.
      if (palette[c] != palette_[c]) recoloured = static_cast<std::uint16_t>(recoloured | 1u << c);
    }
    // Stored before the call, because RenderPlanar takes its geometry and colours from these
    // members.
    state_ = state;
    palette_ = palette;
    RenderPlanar(vga, full, recoloured);
    valid_ = true;
    return image_;
  }
  state_ = state;
  // The pixels no longer come from the planar painter, so its next turn has to start from scratch.
  valid_ = false;
  if (state.kind == Vga::Kind::kChained) {
    RenderChained(vga);
  } else {
    RenderText(vga);
  }
  return image_;
}

void VgaRenderer::RenderPlanar(const Vga& vga, bool full, std::uint16_t recoloured) {
  const VgaMemory& memory = vga.planes();
  if (memory.Generation() < seenGeneration_) full = true;  // the counter wrapped
  const int bytes = state_.width / 8;
  rowColours_.resize(static_cast<std::size_t>(state_.height));
  for (int y = 0; y < state_.height; ++y) {
    const auto offset = static_cast<std::uint16_t>(state_.start + y * state_.stride);
    if (!full) {
      bool changed = (rowColours_[static_cast<std::size_t>(y)] & recoloured) != 0;
      // Counts the 64-byte blocks a row touches. 80 bytes from offset 60 end at 139, and (60 + 80
      // + 63) >> 6 gives 3.
      const int blocks = ((offset & 63) + bytes + 63) >> VgaMemory::kBlockShift;
      for (int b = 0; b < blocks && !changed; ++b) {
        const auto inBlock = static_cast<std::uint16_t>(offset + (b << VgaMemory::kBlockShift));
        changed = memory.BlockGeneration(inBlock) > seenGeneration_;
      }
      redrawn_[static_cast<std::size_t>(y)] = changed;
      if (!changed) continue;
    }
    rowColours_[static_cast<std::size_t>(y)] =
        PlanarRow(vga, offset, bytes, palette_.data(),
                  image_.pixels.data() + static_cast<std::size_t>(y) * state_.width);
  }
  // Updated only after the loop, since every row compares its blocks with the generation of the
  // previous picture.
  seenGeneration_ = memory.Generation();
}

void VgaRenderer::RenderChained(const Vga& vga) {
  std::array<std::uint32_t, 256> palette;
  for (int i = 0; i < 256; ++i) palette[i] = ColourOf(vga, static_cast<std::uint8_t>(i));
  const VgaMemory& memory = vga.planes();
  for (int y = 0; y < state_.height; ++y) {
    std::uint32_t* out = image_.pixels.data() + static_cast<std::size_t>(y) * state_.width;
    for (int x = 0; x < state_.width; ++x) {
      // The start address counts groups of four pixels. The low two bits of the result choose the
      // plane and the rest the byte in it: with start 0 and a stride of 320, row 1, x 5 is address
      // 325, found in plane 1 at offset 324.
      const auto address = static_cast<std::uint16_t>(state_.start * 4 + y * state_.stride + x);
      out[x] = palette[memory.Plane(address & 3)[address & 0xFFFC]];
    }
  }
}

void VgaRenderer::RenderText(const Vga& vga) {
  std::array<std::uint32_t, 16> palette;
  for (int c = 0; c < 16; ++c) {
    palette[c] = ColourOf(vga, vga.attribute().DacIndex(static_cast<std::uint8_t>(c)));
  }
  const bool blink = (vga.attribute().Register(VgaAttribute::kModeControl) & 0x08) != 0;
  const Memory& memory = vga.SystemMemory();
  const std::uint32_t font = FarPtr{Vga::kFont8x16Offset, Vga::kRomSegment}.Linear();
  const std::uint32_t text = 0xB8000 + 2u * state_.start;
  const int columns = state_.width / 8;
  const int rows = state_.height / 16;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // Cells are two bytes, character then attribute, and rows follow each other without a gap:
      // with 80 columns, row 1 begins 160 bytes in.
      const std::uint32_t cell = text + 2u * (row * columns + column);
      const std::uint8_t character = memory.Read8(cell);
      const std::uint8_t attribute = memory.Read8(cell + 1);
      const std::uint32_t fg = palette[attribute & 0x0F];
      // With blinking on, the top attribute bit no longer belongs to the background: 9Fh gives
      // background 1 instead of 9.
      const std::uint32_t bg = palette[(attribute >> 4) & (blink ? 0x07 : 0x0F)];
      for (int line = 0; line < 16; ++line) {
        // A glyph takes 16 bytes, one per line, so character 41h starts 1040 bytes into the font.
        const std::uint8_t bits = memory.Read8(font + character * 16u + line);
        std::uint32_t* out = image_.pixels.data() +
                             static_cast<std::size_t>(row * 16 + line) * state_.width + column * 8;
        for (int i = 0; i < 8; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
      }
    }
  }
}

// Rows are a fixed 80 bytes apart and the offset wraps at 64 KB, so row 820 would start at 64
// rather than 65600.
void VgaRenderer::RenderPlanes(const Vga& vga, int rows, RgbImage& out) {
  std::array<std::uint32_t, 256> palette{};
  SixteenColours(vga, palette);
  out.width = 640;
  out.height = rows;
  out.pixels.assign(static_cast<std::size_t>(rows) * 640, 0);
  for (int y = 0; y < rows; ++y) {
    PlanarRow(vga, static_cast<std::uint16_t>(y * 80), 80, palette.data(),
              out.pixels.data() + static_cast<std::size_t>(y) * 640);
  }
}

}  // namespace pc
