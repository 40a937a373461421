#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/input/input_mapping.h"
#include "host/window/picture_hand_over.h"
#include "pc/video/vga.h"

namespace host {

// The SDL window that shows what the card shows. Each frame takes only the pixels of the picture
// that changed, and sends only the rectangles around them to the window system; a frame in
// which nothing changed costs next to nothing. Used by one thread, the one that opened it.
class Window {
 public:
  // SDL's video must be initialised; nullptr and why when no window can be made.
  static std::unique_ptr<Window> Open(std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Draws what changed of the picture (all of it after a change of size, layout or border)
  // into the window's surface; Show sends what was drawn to the window system.
  void Draw(const Picture& picture);
  void Show();
  void ToggleFullscreen();
  // SDL reported a new size (the surface is replaced) or uncovered parts of the window.
  void SizeChanged() { surfaceStale_ = true; }
  void Exposed() { exposed_ = true; }
  // The whole picture is to be drawn again (the surface is new), or shown again (uncovered).
  bool WantsWholePicture() const { return surfaceStale_; }
  bool WantsShow() const { return exposed_ || surfaceStale_; }
  // The host's pointer is hidden over the window while the program draws its own.
  void ShowHostPointer(bool show);

  // The size the picture is laid out on, in the pixels the pointer's positions count.
  void Size(int& width, int& height) const;
  const ViewGeometry& Geometry() const { return geometry_; }
  pc::Vga::Kind PictureKind() const { return kind_; }
  std::uint32_t Id() const { return SDL_GetWindowID(window_); }

 private:
  explicit Window(SDL_Window* window) : window_(window) {}
  bool Layout(const pc::RgbImage& image, pc::Vga::Kind kind);
  // Picture row y, pixels firstX .. endX − 1, into the surface.
  void DrawRun(const pc::RgbImage& image, int y, int firstX, int endX);
  // The rectangles around what was drawn, for Show.
  void AddRects();
  void FillBorder();

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the window's; replaced when the size changes
  bool surfaceStale_ = true;
  bool exposed_ = false;
  bool drawnWhole_ = false;  // Show sends the whole surface
  int hostPointerShown_ = -1;
  pc::Vga::Kind kind_ = pc::Vga::Kind::kText;
  ViewGeometry geometry_;
  std::uint32_t border_ = 0;
  int columnFactor_ = 0;                     // view columns a picture column, when whole
  bool xrgb_ = true;                         // the surface takes the picture's pixels as they are
  std::vector<int> sourceColumn_;            // for each view column, the picture column
  std::vector<int> firstViewColumn_;         // for each picture column (and one more), its first
  std::vector<int> firstViewRow_;            // for each picture row (and one more), its first
  std::vector<std::uint32_t> convertedRow_;  // one view row, for surfaces that are not XRGB
  std::vector<RowSpan> rowExtent_;           // for each picture row, what was drawn of it
  std::vector<SDL_Rect> rects_;
};

}  // namespace host
