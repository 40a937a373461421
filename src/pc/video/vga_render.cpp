/*
 * Turns the card's registers, planes and text memory into an RGB image, with the runs of pixels
 * redrawn in each row. Render takes size, start and stride from the CRTC and then follows one of
 * three paths. The planar path remembers the plane bytes and colours it last drew and redraws only
 * byte columns that differ; the chained and text paths build each row afresh, and CommitRow
 * narrows it to what changed. Only a planar frame sets valid_, so a planar frame that follows
 * another kind is drawn in full.
 */
#include "pc/video/vga_render.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc {

namespace {

// Byte b of planes as eight pixels of one bit each, pixel 0 (bit 7) in the lowest byte.
struct PlaneSpread {
  std::array<std::uint64_t, 256> table{};
  constexpr PlaneSpread() {
    for (int b = 0; b < 256; ++b) {
      // Byte 0x81 lights the first and last pixels and becomes 0x0100000000000001.
      std::uint64_t v = 0;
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

// Two neighbouring pixels' colour indices as one byte (the first in the low nibble): the colour
// indices they use, a bit each.
struct PairColours {
  // Entry 0x31 stands for index 1 and then index 3, so it holds bits 1 and 3: 0x000A.
  std::array<std::uint16_t, 256> table{};
  constexpr PairColours() {
    for (int v = 0; v < 256; ++v)
      table[v] = static_cast<std::uint16_t>(1u << (v & 15) | 1u << (v >> 4));
  }
};
constexpr PairColours kPairColours;

// Holds two finished pixels for each pair of indices, so it must be rebuilt whenever the palette
// changes.
void MakePairPixels(const std::uint32_t* palette, PairPixels& pairs) {
  for (int v = 0; v < 256; ++v) pairs[v] = {palette[v & 15], palette[v >> 4]};
}

// Eight pixels from one byte of each plane, two at a time; answers the colour indices they
// use, a bit each.
inline std::uint16_t SpreadBytes(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                                 const PairPixels& pairs, std::uint32_t* out) {
  // Each spread byte is 0 or 1, so shifts of up to 3 stack the planes into a 4-bit index without
  // reaching the next byte.
  const std::uint64_t indices =
      kSpread.table[p0] | kSpread.table[p1] << 1 | kSpread.table[p2] << 2 | kSpread.table[p3] << 3;
  // Byte 2k: pixel 2k's index, and pixel 2k + 1's in the high nibble.
  const std::uint64_t twos = indices | indices >> 4;
  unsigned used = 0;
  for (int k = 0; k < 4; ++k) {
    // Steps of 16 bits take the even bytes only; the odd ones hold pairs that straddle, such as
    // pixels 1 and 2.
    const auto pair = static_cast<std::uint8_t>(twos >> (16 * k));
    std::memcpy(out + 2 * k, pairs[pair].data(), sizeof(pairs[pair]));
    used |= kPairColours.table[pair];
  }
  return static_cast<std::uint16_t>(used);
}

// One row of `bytes` byte columns from display offset `offset` on (wrapping at 64 KiB).
void PlanarRow(const Vga& vga, std::uint16_t offset, int bytes, const PairPixels& pairs,
               std::uint32_t* out) {
  const std::uint8_t* const planes[4] = {vga.planes().Plane(0), vga.planes().Plane(1),
                                         vga.planes().Plane(2), vga.planes().Plane(3)};
  for (int column = 0; column < bytes; ++column) {
    const auto at = static_cast<std::uint16_t>(offset + column);
    SpreadBytes(planes[0][at], planes[1][at], planes[2][at], planes[3][at], pairs,
                out + 8 * column);
  }
}

// Redrawn byte columns this close (one unchanged column between them) make one run.
constexpr int kJoinColumns = 2;

std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

// The overscan register names a DAC entry directly, so it bypasses the palette registers; the PEL
// mask still applies.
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
  // A row repeated over several scan lines is drawn once: 400 lines at 2 per row make 200 image
  // rows. In text mode a row is a line of characters, so 400 at 16 make 25.
  const int lines = timing.displayLines / std::max(1, vga.crtc().ScanLinesPerRow());
  std::array<std::uint32_t, 16> palette{};
  switch (state.kind) {
    case Vga::Kind::kPlanar:
      state.width = timing.displayCharacters * 8;
      state.height = lines;
      // An offset register of 0x28 gives 80 bytes a row here and, in the chained case, 320 offsets
      // spread over the four planes.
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
  // Rows count as wholly changed until a path narrows them; a blanked frame leaves them so.
  spans_.assign(static_cast<std::size_t>(state.height), Span{0, state.width});
  if (!state.enabled) {
    std::fill(image_.pixels.begin(), image_.pixels.end(), 0);
    state_ = state;
    valid_ = false;
    RunsFromSpans();
    return image_;
  }
  if (state.kind == Vga::Kind::kPlanar) {
    const bool full = !valid_ || !(state == state_);
    // One bit for each colour index whose RGB value differs from the last planar frame's, so a
    // palette change redraws only the columns that use those indices.
    std::uint16_t recoloured = 0;
    for (int c = 0; c < 16; ++c) {
      if (palette[c] != palette_[c]) recoloured = static_cast<std::uint16_t>(recoloured | 1u << c);
    }
    state_ = state;
    palette_ = palette;
    if (full || recoloured != 0) MakePairPixels(palette_.data(), pairPixels_);
    RenderPlanar(vga, full, recoloured);
    valid_ = true;
    return image_;
  }
  state_ = state;
  // The paths below change image_ without updating the planar caches, so the next planar frame
  // cannot build on them.
  valid_ = false;
  if (state.kind == Vga::Kind::kChained) {
    RenderChained(vga);
  } else {
    RenderText(vga);
  }
  RunsFromSpans();
  return image_;
}

// Gives each row with a non-empty span one run. Row y owns the runs from rowRuns_[y] up to
// rowRuns_[y + 1], which is why there is one closing entry more than there are rows.
void VgaRenderer::RunsFromSpans() {
  runs_.clear();
  rowRuns_.resize(spans_.size() + 1);
  for (std::size_t y = 0; y < spans_.size(); ++y) {
    rowRuns_[y] = runs_.size();
    if (spans_[y].first < spans_[y].end) runs_.push_back(PixelRun{spans_[y].first, spans_[y].end});
  }
  rowRuns_[spans_.size()] = runs_.size();
}

// Skips a row if no block under it was written since the last planar frame and it uses no
// recoloured index. Other rows are compared with shownBytes_ eight columns at a time.
void VgaRenderer::RenderPlanar(const Vga& vga, bool full, std::uint16_t recoloured) {
  const VgaMemory& memory = vga.planes();
  if (memory.Generation() < seenGeneration_) full = true;  // the counter wrapped
  const int bytes = state_.width / 8;
  // Each plane's part of a row is padded to whole words so that rows compare a word at a time.
  const int padded = (bytes + 7) & ~7;
  const auto height = static_cast<std::size_t>(state_.height);
  if (full) {
    shownBytes_.assign(height * 4 * padded, 0);
    columnColours_.assign(height * padded, 0);
    rowColours_.assign(height, 0);
  }
  rowBytes_.assign(static_cast<std::size_t>(4 * padded), 0);
  runs_.clear();
  rowRuns_.resize(height + 1);
  for (int y = 0; y < state_.height; ++y) {
    const auto row = static_cast<std::size_t>(y);
    rowRuns_[row] = runs_.size();
    spans_[row] = Span{};
    const auto offset = static_cast<std::uint16_t>(state_.start + y * state_.stride);
    bool written = full;
    // Counts the blocks the row touches: 80 bytes from offset 60 give (60 + 80 + 63) >> 6 = 3, for
    // bytes 60 to 139.
    const int blocks = ((offset & 63) + bytes + 63) >> VgaMemory::kBlockShift;
    for (int b = 0; b < blocks && !written; ++b) {
      const auto inBlock = static_cast<std::uint16_t>(offset + (b << VgaMemory::kBlockShift));
      written = memory.BlockGeneration(inBlock) > seenGeneration_;
    }
    if (!written && (rowColours_[row] & recoloured) == 0) continue;

    // The row's bytes as memory holds them now: read in place unless the row wraps around the
    // end of memory or is not a whole number of words. Unwritten memory holds what it shows.
    std::uint8_t* shown = shownBytes_.data() + row * 4 * padded;
    const std::uint8_t* now[4];
    for (int p = 0; p < 4; ++p) {
      if (!written) {
        now[p] = shown + p * padded;
      } else if (bytes == padded && offset + bytes <= 0x10000) {
        now[p] = memory.Plane(p) + offset;
      } else {
        // The padding past the row's bytes stays zero here and in shownBytes_, so it never
        // compares as changed.
        std::uint8_t* gathered = rowBytes_.data() + p * padded;
        const int before = std::min(bytes, 0x10000 - offset);  // the rest wraps to offset 0
        std::memcpy(gathered, memory.Plane(p) + offset, before);
        std::memcpy(gathered + before, memory.Plane(p), bytes - before);
        now[p] = gathered;
      }
    }
    std::uint16_t* colours = columnColours_.data() + row * padded;
    std::uint32_t* out = image_.pixels.data() + row * state_.width;
    int first = bytes;
    int last = -1;
    for (int word = 0; word < padded; word += 8) {
      // A byte of `redraw` for each of the word's eight columns, non-zero where it is drawn.
      std::uint64_t redraw = 0;
      if (full) {
        redraw = ~std::uint64_t{0};
      } else {
        for (int p = 0; p < 4; ++p) {
          redraw |= Load64(now[p] + word) ^ Load64(shown + p * padded + word);
        }
        if ((rowColours_[row] & recoloured) != 0) {
          for (int i = 0; i < 8; ++i) {
            if ((colours[word + i] & recoloured) != 0) redraw |= std::uint64_t{0xFF} << (8 * i);
          }
        }
        if (redraw == 0) continue;
      }
      if (written) {
        // The next frame compares against these bytes. For an unwritten row, now already points
        // into shown, and memcpy must not be given overlapping ranges.
        for (int p = 0; p < 4; ++p) std::memcpy(shown + p * padded + word, now[p] + word, 8);
      }
      while (redraw != 0) {
        // The lowest non-zero byte is the leftmost column, which relies on a little-endian host.
        const int i = std::countr_zero(redraw) / 8;
        // Clears bytes 0 to i. Column 7 is apart because its shift would be 64, which is undefined
        // for a 64-bit value.
        redraw = i == 7 ? 0 : redraw & ~std::uint64_t{0} << (8 * i + 8);
        const int column = word + i;
        // On a full redraw the padding columns are marked too; they come last, so the row is done.
        if (column >= bytes) break;
        colours[column] = SpreadBytes(now[0][column], now[1][column], now[2][column],
                                      now[3][column], pairPixels_, out + 8 * column);
        // The row's colours may keep some it no longer shows: that costs a look, not a redraw.
        rowColours_[row] |= colours[column];
        first = std::min(first, column);
        // A column near the last run's end joins it: a run of its own costs more than the
        // few pixels between.
        if (last >= 0 && column - last <= kJoinColumns) {
          // After column 5, column 7 extends the run over unchanged column 6, while column 8 would
          // start its own.
          runs_.back().end = 8 * (column + 1);
        } else {
          runs_.push_back(PixelRun{8 * column, 8 * (column + 1)});
        }
        last = column;
      }
    }
    if (last >= 0) spans_[row] = Span{8 * first, 8 * (last + 1)};
  }
  rowRuns_[height] = runs_.size();
  seenGeneration_ = memory.Generation();
}

// Trims equal pixels from both ends and copies what lies between. An unchanged row ends with first
// and end both at the width, an empty span.
void VgaRenderer::CommitRow(int y) {
  std::uint32_t* out = image_.pixels.data() + static_cast<std::size_t>(y) * state_.width;
  int first = 0;
  while (first < state_.width && out[first] == rowPixels_[first]) ++first;
  int end = state_.width;
  while (end > first && out[end - 1] == rowPixels_[end - 1]) --end;
  std::copy(rowPixels_.begin() + first, rowPixels_.begin() + end, out + first);
  spans_[static_cast<std::size_t>(y)] = Span{first, end};
}

void VgaRenderer::RenderChained(const Vga& vga) {
  std::array<std::uint32_t, 256> palette;
  for (int i = 0; i < 256; ++i) palette[i] = ColourOf(vga, static_cast<std::uint8_t>(i));
  const VgaMemory& memory = vga.planes();
  rowPixels_.resize(static_cast<std::size_t>(state_.width));
  for (int y = 0; y < state_.height; ++y) {
    for (int x = 0; x < state_.width; ++x) {
      // The start address counts groups of four pixels. The low two address bits then pick the
      // plane, as in VgaMemory's chained access: address 5 is plane 1, byte 4.
      const auto address = static_cast<std::uint16_t>(state_.start * 4 + y * state_.stride + x);
      rowPixels_[static_cast<std::size_t>(x)] =
          palette[memory.Plane(address & 3)[address & 0xFFFC]];
    }
    CommitRow(y);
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
  // The start address counts two-byte cells: 80 puts the first cell at 0xB80A0.
  const std::uint32_t text = 0xB8000 + 2u * state_.start;
  const int columns = state_.width / 8;
  rowPixels_.resize(static_cast<std::size_t>(state_.width));
  for (int y = 0; y < state_.height; ++y) {
    const int row = y / 16;
    const int line = y % 16;
    for (int column = 0; column < columns; ++column) {
      const std::uint32_t cell = text + 2u * (row * columns + column);
      const std::uint8_t character = memory.Read8(cell);
      const std::uint8_t attribute = memory.Read8(cell + 1);
      const std::uint32_t fg = palette[attribute & 0x0F];
      const std::uint32_t bg = palette[(attribute >> 4) & (blink ? 0x07 : 0x0F)];
      const std::uint8_t bits = memory.Read8(font + character * 16u + line);
      std::uint32_t* out = rowPixels_.data() + column * 8;
      for (int i = 0; i < 8; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
    }
    CommitRow(y);
  }
}

// Draws from display offset 0 at 80 bytes a row, whatever the start address, offset register or
// display enable say, and leaves Render's caches alone.
void VgaRenderer::RenderPlanes(const Vga& vga, int rows, RgbImage& out) {
  std::array<std::uint32_t, 16> palette{};
  SixteenColours(vga, palette);
  PairPixels pairs;
  MakePairPixels(palette.data(), pairs);
  out.width = 640;
  out.height = rows;
  out.pixels.assign(static_cast<std::size_t>(rows) * 640, 0);
  for (int y = 0; y < rows; ++y) {
    PlanarRow(vga, static_cast<std::uint16_t>(y * 80), 80, pairs,
              out.pixels.data() + static_cast<std::size_t>(y) * 640);
  }
}

}  // namespace pc
