#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/input/bios_keys.h"
#include "pc/video/vga.h"

namespace host {

// --- The picture in the window ---

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// How the card's picture is laid out in the window: its size in the card's pixels and the
// window rectangle it fills. 640 × 480 and the 80 × 25 text screen have square pixels; mode
// 13h's 320 × 200 fills a 4:3 shape as on a monitor. The picture is scaled by the largest
// whole factor that fits, or shrunk to fit a smaller window, and centred; the rest is border.
struct ViewGeometry {
  int pictureWidth = 0;
  int pictureHeight = 0;
  Rect view;
  bool operator==(const ViewGeometry&) const = default;
};
ViewGeometry FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight,
                        pc::Vga::Kind kind);
// The whole-factor size of the window that best fits a screen area (at least factor 1).
void PreferredWindowSize(int areaWidth, int areaHeight, int& width, int& height);

// A window pixel as a picture pixel, clamped to the picture.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
Point WindowToPicture(const ViewGeometry& geometry, int windowX, int windowY);

// A picture pixel in the mouse driver's coordinates. In 16-colour graphics the driver's
// coordinates are the program's tall virtual screen: the display's first row shows memory row
// `displayStartRow`, so y = picture row + displayStartRow. Mode 13h counts x in half pixels
// (0..639) and text mode 8 units a character cell, as mouse drivers do.
Point PictureToDriver(Point picture, pc::Vga::Kind kind, int pictureHeight, int displayStartRow);

// The first memory row the card shows (start address over the bytes of a row).
int DisplayStartRow(const pc::Vga& vga);

// --- The view following the pointer ---

// The program's view follows its pointer when the pointer moves below display row 460 going
// down or above display row 20 going up, by the pointer's movement, between display starts 0
// and 330 (its screen is 810 rows high).
inline constexpr int kFollowBottomRow = 460;
inline constexpr int kFollowTopRow = 20;
inline constexpr int kLastDisplayStartRow = 330;

// The driver positions (in order) that take the program's arrow under the host pointer, now
// over picture point `picture` and last delivered at `lastPicture` (the same point when it
// did not move there: it came into the window, or the program placed the pointer itself), in
// 16-colour graphics with the view at `displayStartRow`. Where the way there would not move
// the view, that is the point under the host pointer. Where it would, the view is to follow
// the host's movement, not the distance between the arrow and the host pointer (a view that
// moved under a resting arrow, or a position the program set, would count again): the arrow
// goes back under where the host pointer was, as far as it can without moving the view, then
// moves as the host pointer moved (not past it: a host pointer going back the other way finds
// the arrow waiting). So the view moves by the host's movement, and the arrow stays put on the
// display while it does, as the program has it.
std::vector<Point> PointerMoves(Point driverPosition, Point lastPicture, Point picture,
                                int displayStartRow);

// --- The wheel ---

// The wheel pushes the view as the pointer does: the pointer goes to the edge of the zone,
// then on by the wheel's rows, and the view follows. Answers the driver positions in order (no
// position when nothing would scroll). Afterwards the pointer goes back under the host pointer
// (`PointerMoves`, without movement).
inline constexpr int kWheelRowsPerNotch = 40;
std::vector<Point> WheelMoves(int notchesDown, Point driverPosition, int displayStartRow);

// --- Keys ---

// What a key does on the host, before the machine sees it.
enum class HostKey { kNone, kToggleFullscreen };
HostKey HostKeyFor(SDL_Keycode key, std::uint16_t modifiers);
// Keys that type no text: Esc, Enter, Backspace, Tab, F1..F10, the arrows, Home, End, Page
// Up, Page Down, Insert, Delete (also from the keypad with Num Lock off). Extended keys come
// as character 0 and their scan code, as the BIOS gives them.
std::optional<BiosKey> KeyForHostKey(SDL_Keycode key, std::uint16_t modifiers);
// The characters of typed text (UTF-8) that the BIOS can give: printable ASCII.
std::vector<BiosKey> KeysForText(std::string_view utf8);

}  // namespace host
