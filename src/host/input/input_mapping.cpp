/*
 * Works out, without keeping state, how host input becomes machine input. FitPicture lays the
 * card's picture out in the window, WindowToPicture takes a host position back through that
 * layout, and PictureToDriver or PointerMoves turns the result into mouse driver positions. Host
 * keys are checked for window shortcuts before the key tables are searched, while typed text is
 * turned into keys character by character.
 */
#include "host/input/input_mapping.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <array>

#include "pc/chips/keyboard.h"

namespace host {

namespace {

// The shape the picture is shown in, in the card's pixels' units.
void ShownSize(int width, int height, pc::Vga::Kind kind, int& shownWidth, int& shownHeight) {
  shownWidth = width;
  shownHeight = kind == pc::Vga::Kind::kChained ? width * 3 / 4 : height;
}

struct KeyEntry {
  SDL_Keycode key;
  BiosKey bios;
};
constexpr std::array<KeyEntry, 25> kKeys{{
    {SDLK_ESCAPE, {0x1B, pc::scan::kEsc}},
    {SDLK_RETURN, {0x0D, pc::scan::kEnter}},
    {SDLK_KP_ENTER, {0x0D, pc::scan::kEnter}},
    {SDLK_BACKSPACE, {0x08, pc::scan::kBackspace}},
    {SDLK_TAB, {0x09, 0x0F}},
    {SDLK_F1, {0, pc::scan::kF1}},
    {SDLK_F2, {0, 0x3C}},
    {SDLK_F3, {0, pc::scan::kF3}},
    {SDLK_F4, {0, 0x3E}},
    {SDLK_F5, {0, 0x3F}},
    {SDLK_F6, {0, 0x40}},
    {SDLK_F7, {0, 0x41}},
    {SDLK_F8, {0, 0x42}},
    {SDLK_F9, {0, 0x43}},
    {SDLK_F10, {0, 0x44}},
    {SDLK_UP, {0, pc::scan::kUp}},
    {SDLK_DOWN, {0, pc::scan::kDown}},
    {SDLK_LEFT, {0, pc::scan::kLeft}},
    {SDLK_RIGHT, {0, pc::scan::kRight}},
    {SDLK_HOME, {0, pc::scan::kHome}},
    {SDLK_END, {0, pc::scan::kEnd}},
    {SDLK_PAGEUP, {0, pc::scan::kPageUp}},
    {SDLK_PAGEDOWN, {0, pc::scan::kPageDown}},
    {SDLK_INSERT, {0, pc::scan::kInsert}},
    {SDLK_DELETE, {0, pc::scan::kDelete}},
}};

// The keypad's second meaning, with Num Lock off.
constexpr std::array<KeyEntry, 10> kKeypad{{
    {SDLK_KP_8, {0, pc::scan::kUp}},
    {SDLK_KP_2, {0, pc::scan::kDown}},
    {SDLK_KP_4, {0, pc::scan::kLeft}},
    {SDLK_KP_6, {0, pc::scan::kRight}},
    {SDLK_KP_7, {0, pc::scan::kHome}},
    {SDLK_KP_1, {0, pc::scan::kEnd}},
    {SDLK_KP_9, {0, pc::scan::kPageUp}},
    {SDLK_KP_3, {0, pc::scan::kPageDown}},
    {SDLK_KP_0, {0, pc::scan::kInsert}},
    {SDLK_KP_PERIOD, {0, pc::scan::kDelete}},
}};

}  // namespace

ViewGeometry FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight,
                        pc::Vga::Kind kind) {
  ViewGeometry geometry;
  geometry.pictureWidth = pictureWidth;
  geometry.pictureHeight = pictureHeight;
  // The view stays empty here, and WindowToPicture answers the origin for an empty view.
  if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) {
    return geometry;
  }
  int shownWidth = 0;
  int shownHeight = 0;
  ShownSize(pictureWidth, pictureHeight, kind, shownWidth, shownHeight);
  // A 1000 × 800 window and a 320 × 200 picture shown as 320 × 240 give min(3, 3) = 3, so the view
  // is 960 × 720 at (20, 40).
  const int factor = std::min(windowWidth / shownWidth, windowHeight / shownHeight);
  int width = shownWidth * factor;
  int height = shownHeight * factor;
  if (factor < 1) {
    // Smaller than the picture: shrink to fit, keeping the shape.
    if (static_cast<long>(windowWidth) * shownHeight <=
        static_cast<long>(windowHeight) * shownWidth) {
      // The width is the tighter side: 640 × 480 in a 600 × 480 window becomes 600 × 450.
      width = windowWidth;
      height =
          std::max(1, static_cast<int>(static_cast<long>(windowWidth) * shownHeight / shownWidth));
    } else {
      height = windowHeight;
      width =
          std::max(1, static_cast<int>(static_cast<long>(windowHeight) * shownWidth / shownHeight));
    }
  }
  geometry.view = Rect{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
  return geometry;
}

void PreferredWindowSize(int areaWidth, int areaHeight, int& width, int& height) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  // An area of 1920 × 1080 gives min(3, 2) = 2, so 1280 × 960.
  const int factor = std::max(1, std::min(areaWidth / kWidth, areaHeight / kHeight));
  width = kWidth * factor;
  height = kHeight * factor;
}

Point WindowToPicture(const ViewGeometry& geometry, int windowX, int windowY) {
  const Rect& view = geometry.view;
  if (view.width <= 0 || view.height <= 0) return Point{};
  // Stopping at the view's last pixel keeps the result inside the picture: in a 960 wide view of
  // 320 pixels, 959 gives 319, but 960 would give 320.
  const int x = std::clamp(windowX - view.x, 0, view.width - 1);
  const int y = std::clamp(windowY - view.y, 0, view.height - 1);
  return Point{static_cast<int>(static_cast<long>(x) * geometry.pictureWidth / view.width),
               static_cast<int>(static_cast<long>(y) * geometry.pictureHeight / view.height)};
}

Point PictureToDriver(Point picture, pc::Vga::Kind kind, int pictureHeight, int displayStartRow) {
  switch (kind) {
    case pc::Vga::Kind::kPlanar:
      return Point{picture.x, picture.y + displayStartRow};
    case pc::Vga::Kind::kChained:
      return Point{picture.x * 2, picture.y};
    case pc::Vga::Kind::kText: {
      // 400 lines make 25 rows of 16, so picture point (100, 50) becomes the cell corner (96, 24).
      const int rows = std::max(1, pictureHeight / 16);
      const int cellHeight = std::max(1, pictureHeight / rows);
      return Point{picture.x / 8 * 8, picture.y / cellHeight * 8};
    }
  }
  return picture;
}

int DisplayStartRow(const pc::Vga& vga) {
  // The register is doubled to get bytes: 40 means 80 bytes a row, and start address 8000 is then
  // row 100. An offset of 0 answers row 0 instead of dividing by it.
  const int rowBytes = vga.crtc().Register(pc::VgaCrtc::kOffset) * 2;
  return rowBytes > 0 ? vga.crtc().StartAddress() / rowBytes : 0;
}

std::vector<Point> PointerMoves(Point driverPosition, Point lastPicture, Point picture,
                                int displayStartRow) {
  const int s = displayStartRow;
  const Point under{picture.x, picture.y + s};
  const int y = driverPosition.y;
  const bool canGoDown = s < kLastDisplayStartRow;
  const bool canGoUp = s > 0;
  // The view is pushed only when the arrow has to go that way, the host pointer is past the edge
  // row and the view has room left. Otherwise one move straight to the host pointer is enough.
  const bool followsDown = canGoDown && under.y > y && picture.y > kFollowBottomRow;
  const bool followsUp = canGoUp && under.y < y && picture.y < kFollowTopRow;
  if (!followsDown && !followsUp) {
    if (under == driverPosition) return {};
    return {under};
  }
  // Back under where the host pointer was, but not into the rows where that would scroll.
  const int was = lastPicture.y + s;
  int back = was;
  // With s = 100, the driver at y = 560 and the host pointer going from row 465 to 470, was is
  // 565, but back is held at 560, the last row that does not scroll. moved is then 565: the view
  // is pushed by the 5 rows the host pointer moved, not by the 10 that separate the arrow from it.
  if (was > y && canGoDown) back = std::min(was, std::max(y, s + kFollowBottomRow));
  if (was < y && canGoUp) back = std::max(was, std::min(y, s + kFollowTopRow));
  std::vector<Point> moves;
  const Point start{lastPicture.x, back};
  // A host pointer going back the other way leaves the arrow where it is until it gets there.
  const int moved = back + picture.y - lastPicture.y;
  // The target may lie above or below back, so the bounds are sorted first; std::clamp needs the
  // lower one first.
  const Point end{picture.x, std::clamp(moved, std::min(back, under.y), std::max(back, under.y))};
  if (start != driverPosition) moves.push_back(start);
  if (end != start) moves.push_back(end);
  return moves;
}

std::vector<Point> WheelMoves(int notchesDown, Point driverPosition, int displayStartRow) {
  if (notchesDown == 0) return {};
  const int rows = notchesDown * kWheelRowsPerNotch;
  // At start row 100 one notch down goes to 560 and then 600, one notch up to 120 and then 80.
  const int edge = displayStartRow + (notchesDown > 0 ? kFollowBottomRow : kFollowTopRow);
  std::vector<Point> moves;
  if (driverPosition.y != edge) moves.push_back(Point{driverPosition.x, edge});
  moves.push_back(Point{driverPosition.x, edge + rows});
  return moves;
}

HostKey HostKeyFor(SDL_Keycode key, std::uint16_t modifiers) {
  if (key == SDLK_F11) return HostKey::kToggleFullscreen;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0) {
    return HostKey::kToggleFullscreen;
  }
  return HostKey::kNone;
}

std::optional<BiosKey> KeyForHostKey(SDL_Keycode key, std::uint16_t modifiers) {
  // Alt+Enter toggles fullscreen, so it must not reach the machine as Enter too.
  if (HostKeyFor(key, modifiers) != HostKey::kNone) return std::nullopt;
  for (const KeyEntry& entry : kKeys) {
    if (entry.key == key) return entry.bios;
  }
  // With Num Lock on, the keypad types text, which is the business of KeysForText.
  if ((modifiers & KMOD_NUM) == 0) {
    for (const KeyEntry& entry : kKeypad) {
      if (entry.key == key) return entry.bios;
    }
  }
  return std::nullopt;
}

std::vector<BiosKey> KeysForText(std::string_view utf8) {
  std::vector<BiosKey> keys;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) continue;  // control codes, and every byte of a non-ASCII one
    // Space is in no row of the layout, so KeyForCharacter would not find it.
    if (c == ' ') {
      keys.push_back(BiosKey{0x20, pc::scan::kSpace});
    } else if (const auto key = KeyForCharacter(c)) {
      keys.push_back(*key);
    } else {
      keys.push_back(BiosKey{byte, 0});
    }
  }
  return keys;
}

}  // namespace host
