/*
 * Paints the picture into a window-sized canvas, each pixel of the view copied from one picture
 * pixel. Scale compares geometry and border with those of the last call: a change makes Layout
 * rebuild the lookup tables and repaints everything, otherwise only lines whose picture row was
 * redrawn are touched. The canvas must therefore keep its contents between calls.
 */
#include "host/video/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

void PictureScaler::Layout(const pc::RgbImage& image, pc::Vga::Kind kind) {
  geometry_ = FitPicture(width_, height_, image.width, image.height, kind);
  const Rect& view = geometry_.view;
  // The same picture pixel a pointer over the window finds there.
  columns_.resize(static_cast<std::size_t>(std::max(view.width, 0)));
  for (int x = 0; x < view.width; ++x) {
    // One table along the view's top line serves every line, as a column is taken not to depend on
    // the height.
    columns_[static_cast<std::size_t>(x)] = WindowToPicture(geometry_, view.x + x, view.y).x;
  }
  rows_.resize(static_cast<std::size_t>(std::max(view.height, 0)));
  for (int y = 0; y < view.height; ++y) {
    rows_[static_cast<std::size_t>(y)] = WindowToPicture(geometry_, view.x, view.y + y).y;
  }
}

const std::vector<std::uint32_t>& PictureScaler::Scale(const pc::VgaRenderer& renderer,
                                                       const pc::RgbImage& image,
                                                       pc::Vga::Kind kind, std::uint32_t border) {
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    canvas_.assign(static_cast<std::size_t>(width_) * height_, border);
    // The canvas now holds border alone, so the next usable image must be painted in full.
    valid_ = false;
    return canvas_;
  }
  const ViewGeometry geometry = FitPicture(width_, height_, image.width, image.height, kind);
  // Most frames change a few rows of the picture (the scopes): only those are scaled again.
  const bool whole = !valid_ || !(geometry == geometry_) || border != border_;
  if (whole) {
    Layout(image, kind);
    canvas_.assign(static_cast<std::size_t>(width_) * height_, border);
    border_ = border;
    valid_ = true;
  }
  const Rect& view = geometry_.view;
  const std::size_t rowBytes = static_cast<std::size_t>(view.width) * sizeof(std::uint32_t);
  for (int y = 0; y < view.height; ++y) {
    const int row = rows_[static_cast<std::size_t>(y)];
    if (!whole && !renderer.RowRedrawn(row)) continue;
    // Canvas lines are width_ apart, not view.width, as the border lies beside the view.
    std::uint32_t* out = canvas_.data() + static_cast<std::size_t>(view.y + y) * width_ + view.x;
    if (y > 0 && rows_[static_cast<std::size_t>(y) - 1] == row) {
      std::memcpy(out, out - width_, rowBytes);
      continue;
    }
    const std::uint32_t* source = image.pixels.data() + static_cast<std::size_t>(row) * image.width;
    for (int x = 0; x < view.width; ++x) out[x] = source[columns_[static_cast<std::size_t>(x)]];
  }
  return canvas_;
}

}  // namespace host
