/*
 * Draws the machine's picture, scaled, into the window's own surface and sends the changed parts
 * to the window system. Draw first has Layout fit the picture and rebuild the tables between
 * picture and view positions, then paints either everything or just the changed runs, and AddRects
 * turns the painted rows into rectangles. Show sends them and resets the record, so it belongs
 * after Draw. A stale surface is fetched again by the next Layout, which forces a full repaint.
 */
#include "host/window/window.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {
// Room for the window's frame and the desktop's panels around the picture.
constexpr int kFrameMarginWidth = 32;
constexpr int kFrameMarginHeight = 80;

// Compares the colour masks and leaves the fourth byte out, so any 32-bit layout with these colour
// positions passes. DrawRun then writes picture pixels straight to the surface.
bool IsXrgb(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 && format.Gmask == 0xFF00 &&
         format.Bmask == 0xFF;
}
}  // namespace

std::unique_ptr<Window> Window::Open(std::string& error) {
  // The window's own surface, sent to the window system a few rows at a time, is cheaper than
  // a texture uploaded whole each frame (and needs no OpenGL).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Rect area{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) area = SDL_Rect{0, 0, 640, 480};
  int width = 0;
  int height = 0;
  // A usable area of 1920 by 1040, for example, leaves 1888 by 960 to choose from.
  PreferredWindowSize(area.w - kFrameMarginWidth, area.h - kFrameMarginHeight, width, height);
  SDL_Window* window = SDL_CreateWindow("Ondascope", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, 160, 120);
  return std::unique_ptr<Window>(new Window(window));
}

Window::~Window() {
  SDL_DestroyWindow(window_);
}

void Window::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The switch changes the window's size, so the old surface must not be drawn to again.
  surfaceStale_ = true;
}

void Window::Size(int& width, int& height) const {
  if (surface_ != nullptr && !surfaceStale_) {
    width = surface_->w;
    height = surface_->h;
  } else {
    SDL_GetWindowSize(window_, &width, &height);
  }
}

void Window::ShowHostPointer(bool show) {
  if (hostPointerShown_ == static_cast<int>(show)) return;
  hostPointerShown_ = show;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Answers whether the whole view must be painted anew. Without a surface it answers false, so Draw
// tests for that itself.
bool Window::Layout(const pc::RgbImage& image, pc::Vga::Kind kind) {
  bool changed = false;
  if (surfaceStale_) {
    surface_ = SDL_GetWindowSurface(window_);
    surfaceStale_ = false;
    changed = true;
  }
  if (surface_ == nullptr) return false;
  const ViewGeometry geometry =
      FitPicture(surface_->w, surface_->h, image.width, image.height, kind);
  if (!changed && geometry == geometry_ && kind == kind_) return false;
  geometry_ = geometry;
  kind_ = kind;
  const Rect& view = geometry_.view;
  sourceColumn_.resize(static_cast<std::size_t>(std::max(view.width, 0)));
  for (int x = 0; x < view.width; ++x) {
    // Each view column takes the picture column it falls in: with 320 columns shown in 640, view
    // column 5 reads column 2.
    sourceColumn_[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<long>(x) * image.width / view.width);
  }
  // The inverse table, rounded up. With 320 columns in 480, picture column 1 starts at (480 + 319)
  // / 320 = 2. The extra last entry lets the end of a run be looked up like its start.
  firstViewColumn_.resize(static_cast<std::size_t>(image.width) + 1);
  for (int x = 0; x <= image.width; ++x) {
    // The first view column whose picture column is x or later.
    firstViewColumn_[static_cast<std::size_t>(x)] = static_cast<int>(
        (static_cast<long>(x) * view.width + image.width - 1) / std::max(image.width, 1));
  }
  firstViewRow_.resize(static_cast<std::size_t>(image.height) + 1);
  for (int y = 0; y <= image.height; ++y) {
    // The first view row whose picture row is y or later.
    firstViewRow_[static_cast<std::size_t>(y)] = static_cast<int>(
        (static_cast<long>(y) * view.height + image.height - 1) / std::max(image.height, 1));
  }
  convertedRow_.resize(sourceColumn_.size());
  // 0 stands for a width that is no whole multiple, such as 480 for 320; DrawRun then goes through
  // sourceColumn_.
  columnFactor_ = image.width > 0 && view.width % image.width == 0 ? view.width / image.width : 0;
  xrgb_ = IsXrgb(*surface_->format);
  return true;
}

// Fills the place of the picture too, so the whole picture has to be drawn after it.
void Window::FillBorder() {
  SDL_FillRect(surface_, nullptr,
               SDL_MapRGB(surface_->format, static_cast<Uint8>(border_ >> 16),
                          static_cast<Uint8>(border_ >> 8), static_cast<Uint8>(border_)));
}

void Window::DrawRun(const pc::RgbImage& image, int y, int firstX, int endX) {
  const int first = firstViewRow_[static_cast<std::size_t>(y)];
  const int end = firstViewRow_[static_cast<std::size_t>(y) + 1];
  const int left = firstViewColumn_[static_cast<std::size_t>(firstX)];
  const int right = firstViewColumn_[static_cast<std::size_t>(endX)];
  // In a view smaller than the picture some rows get no place: with 400 rows in 200, row 1 starts
  // and ends at view row 1.
  if (first >= end || left >= right) return;
  rowExtent_[static_cast<std::size_t>(y)].Merge(RowSpan{firstX, endX});
  const Rect& view = geometry_.view;
  const SDL_PixelFormat& format = *surface_->format;
  auto* base = static_cast<std::uint8_t*>(surface_->pixels) +
               static_cast<std::ptrdiff_t>(view.y + first) * surface_->pitch +
               static_cast<std::ptrdiff_t>(view.x + left) * format.BytesPerPixel;
  const std::uint32_t* source = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
  auto* out = xrgb_ ? reinterpret_cast<std::uint32_t*>(base) : convertedRow_.data();
  if (columnFactor_ == 1) {
    std::memcpy(out, source + left, static_cast<std::size_t>(right - left) * sizeof(*out));
  } else if (columnFactor_ == 2) {
    // The common case of a window twice the picture's size: each pixel twice in one store.
    const std::uint32_t* from = source + firstX;
    for (int x = 0; x < endX - firstX; ++x) {
      // Both halves are the same pixel, so byte order does not matter; memcpy is used because the
      // target may not be aligned to eight bytes.
      const std::uint64_t twice = from[x] | std::uint64_t{from[x]} << 32;
      std::memcpy(out + 2 * x, &twice, sizeof twice);
    }
  } else {
    for (int x = left; x < right; ++x) out[x - left] = source[sourceColumn_[x]];
  }
  if (!xrgb_) {
    // The row was built from the start of convertedRow_; only its right − left pixels are
    // converted into the first view row.
    SDL_ConvertPixels(right - left, 1, SDL_PIXELFORMAT_RGB888, convertedRow_.data(),
                      (right - left) * 4, format.format, base, surface_->pitch);
  }
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * format.BytesPerPixel;
  // The remaining view rows of this picture row are copies of the first, so scaling and conversion
  // happen once.
  for (int row = first + 1; row < end; ++row) {
    std::memcpy(base + static_cast<std::ptrdiff_t>(row - first) * surface_->pitch, base, rowBytes);
  }
}

void Window::AddRects() {
  const Rect& view = geometry_.view;
  for (std::size_t y = 0; y + 1 < firstViewRow_.size(); ++y) {
    const RowSpan extent = rowExtent_[y];
    if (extent.Empty()) continue;
    // Emptied as it is read, so the next Draw starts with no extents.
    rowExtent_[y] = RowSpan{};
    const int first = firstViewRow_[y];
    const int left = firstViewColumn_[static_cast<std::size_t>(extent.first)];
    const SDL_Rect rect{view.x + left, view.y + first,
                        firstViewColumn_[static_cast<std::size_t>(extent.end)] - left,
                        firstViewRow_[y + 1] - first};
    // Neighbouring rows go to the window system as one rectangle around both: a request for
    // each would cost more than the few pixels it saves.
    if (!rects_.empty() && rects_.back().y + rects_.back().h == rect.y) {
      SDL_Rect& last = rects_.back();
      // Columns 10..30 above columns 50..60 become one rectangle at 10, 50 wide.
      const int x1 = std::min(last.x, rect.x);
      const int x2 = std::max(last.x + last.w, rect.x + rect.w);
      last.x = x1;
      last.w = x2 - x1;
      last.h += rect.h;
    } else {
      rects_.push_back(rect);
    }
  }
}

void Window::Draw(const Picture& picture) {
  const pc::RgbImage& image = picture.image;
  bool full = Layout(image, picture.kind);
  if (surface_ == nullptr || image.width <= 0 || image.height <= 0) return;
  if (picture.border != border_) {
    border_ = picture.border;
    full = true;
  }
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
    surfaceStale_ = true;  // what changed now shows with the whole picture next time
    return;
  }
  rowExtent_.resize(static_cast<std::size_t>(image.height));
  if (full) {
    FillBorder();
    drawnWhole_ = true;
    for (int y = 0; y < image.height; ++y) DrawRun(image, y, 0, image.width);
  } else {
    // Runs may overlap: they all read the same finished image, so painting a pixel twice gives the
    // same result.
    for (const RowRun& run : picture.changed) DrawRun(image, run.row, run.first, run.end);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  AddRects();
}

void Window::Show() {
  if (surface_ == nullptr) return;
  // The border lies in no rectangle, so a full repaint needs the whole surface sent. That covers
  // any rectangles collected, which are dropped below.
  if (drawnWhole_ || exposed_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
  rects_.clear();
  drawnWhole_ = false;
  exposed_ = false;
}

}  // namespace host
