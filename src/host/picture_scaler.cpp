/*
 * Fits a picture into a canvas of the window's size, with the border colour around it. Each canvas
 * pixel inside the view copies one picture pixel, found through a column table and a row table, so
 * nothing is blended. The returned canvas is a member that the next call overwrites.
 */
#include "host/picture_scaler.h"

#include <algorithm>

namespace host {

const std::vector<std::uint32_t>& PictureScaler::Scale(const pc::RgbImage& image,
                                                       pc::Vga::Kind kind, std::uint32_t border) {
  canvas_.assign(static_cast<std::size_t>(width_) * height_, border);
  const ViewGeometry geometry = FitPicture(width_, height_, image.width, image.height, kind);
  // The tables are kept while the geometry stays the same; the empty check also builds them on a
  // first call whose geometry happens to equal the initial one.
  if (!(geometry == geometry_) || columns_.empty()) {
    geometry_ = geometry;
    const Rect& view = geometry_.view;
    // The same picture pixel a pointer over the window finds there.
    columns_.resize(static_cast<std::size_t>(std::max(view.width, 0)));
    for (int x = 0; x < view.width; ++x) {
      columns_[static_cast<std::size_t>(x)] = WindowToPicture(geometry_, view.x + x, view.y).x;
    }
    rows_.resize(static_cast<std::size_t>(std::max(view.height, 0)));
    for (int y = 0; y < view.height; ++y) {
      rows_[static_cast<std::size_t>(y)] = WindowToPicture(geometry_, view.x, view.y + y).y;
    }
  }
  const Rect& view = geometry_.view;
  // The loop below trusts the stated size, so a pixel buffer that does not match it yields the
  // border alone.
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) return canvas_;
  for (int y = 0; y < view.height; ++y) {
    const std::uint32_t* source =
        image.pixels.data() + static_cast<std::size_t>(rows_[static_cast<std::size_t>(y)]) *
                                  static_cast<std::size_t>(image.width);
    std::uint32_t* out = canvas_.data() + static_cast<std::size_t>(view.y + y) * width_ + view.x;
    for (int x = 0; x < view.width; ++x) out[x] = source[columns_[static_cast<std::size_t>(x)]];
  }
  return canvas_;
}

}  // namespace host
