#pragma once

#include <cstdint>
#include <vector>

#include "host/input/input_mapping.h"
#include "pc/video/vga.h"
#include "pc/video/vga_render.h"

namespace host {

// The card's picture on a canvas of a fixed size, laid out as the window lays it out
// (FitPicture): scaled by the largest whole factor that fits, mode 13h's 320 × 200 filling a
// 4:3 shape, each canvas pixel the picture pixel under it (no blending, so edges stay crisp),
// centred on the border colour.
class PictureScaler {
 public:
  PictureScaler(int width, int height) : width_(width), height_(height) {}

  // 0x00RRGGBB pixels, width × height, row after row, of the picture `renderer` made last
  // (its rows that did not change since the last call are not scaled again).
  const std::vector<std::uint32_t>& Scale(const pc::VgaRenderer& renderer,
                                          const pc::RgbImage& image, pc::Vga::Kind kind,
                                          std::uint32_t border);
  const ViewGeometry& Geometry() const { return geometry_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void Layout(const pc::RgbImage& image, pc::Vga::Kind kind);

  int width_;
  int height_;
  ViewGeometry geometry_;
  std::vector<int> columns_;  // for each view column, its picture column
  std::vector<int> rows_;     // for each view row, its picture row
  std::vector<std::uint32_t> canvas_;
  std::uint32_t border_ = 0;
  bool valid_ = false;
};

}  // namespace host
