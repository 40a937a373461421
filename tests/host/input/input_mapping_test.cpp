/*
 * Runs tables of cases through the functions that turn window sizes, pointer pixels, wheel notches
 * and SDL keys into what the DOS program's mouse driver and BIOS give it. FitPicture finds the
 * rectangle the picture fills; WindowToPicture takes a window pixel through it, and
 * PictureToDriver adds the display start and the scale of the mode. PointerMoves and WheelMoves
 * then answer with a list of driver positions, to be sent in order. Keys are shared out between
 * KeyForHostKey, HostKeyFor for the window's own commands and KeysForText for typed characters.
 */
#include "host/input/input_mapping.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "pc/chips/keyboard.h"

namespace host {
namespace {

using Kind = pc::Vga::Kind;

TEST(InputMapping, PictureFitsTheWindowByWholeFactors) {
  struct Case {
    int windowWidth, windowHeight, pictureWidth, pictureHeight;
    Kind kind;
    Rect view;
  };
  // At 1920 × 1080 the width would allow three times 640 × 480 but the height only two, so the
  // view is 1280 × 960, with the rest split into borders of 320 and 60. Mode 13h counts as 320 ×
  // 240 here: a 1000 × 1000 window takes it three times, 960 × 720.
  const Case cases[] = {
      {640, 480, 640, 480, Kind::kPlanar, {0, 0, 640, 480}},
      {1280, 960, 640, 480, Kind::kPlanar, {0, 0, 1280, 960}},
      {1000, 800, 640, 480, Kind::kPlanar, {180, 160, 640, 480}},  // 1×, centred
      {1920, 1080, 640, 480, Kind::kPlanar, {320, 60, 1280, 960}},
      {320, 300, 640, 480, Kind::kPlanar, {0, 30, 320, 240}},  // shrunk, same shape
      {640, 480, 320, 200, Kind::kChained, {0, 0, 640, 480}},  // mode 13h fills 4:3
      {1000, 1000, 320, 200, Kind::kChained, {20, 140, 960, 720}},
      {1280, 960, 640, 400, Kind::kText, {0, 80, 1280, 800}},  // square pixels
  };
  for (const Case& c : cases) {
    const ViewGeometry g =
        FitPicture(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight, c.kind);
    EXPECT_EQ(g.view, c.view) << c.windowWidth << "x" << c.windowHeight << " " << c.pictureWidth
                              << "x" << c.pictureHeight;
  }
  // Twice 640 × 480 fits in 1000 rows, three times does not. A display smaller than the picture
  // still gets the width of 640.
  int width = 0;
  int height = 0;
  PreferredWindowSize(1920, 1000, width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 960);
  PreferredWindowSize(600, 400, width, height);
  EXPECT_EQ(width, 640);
}

// The host pointer's pixel becomes the driver position under it: through the scale, and in
// 16-colour graphics through the display start (the tall screen's row shown first).
TEST(InputMapping, WindowPixelsBecomeDriverPositions) {
  struct Case {
    int windowWidth, windowHeight, pictureWidth, pictureHeight;
    Kind kind;
    int startRow;
    Point window;
    Point driver;
  };
  // With the display start at 330, window pixel (1279, 959) halves to (639, 479) and lands on
  // driver row 479 + 330 = 809. In mode 13h the driver counts columns double: picture column 319
  // becomes 638. In text, pixel row 33 of the picture lies in the third 16-pixel cell, and the
  // driver counts 8 to a cell, hence 16.
  const Case cases[] = {
      {640, 480, 640, 480, Kind::kPlanar, 0, {100, 100}, {100, 100}},
      {1280, 960, 640, 480, Kind::kPlanar, 0, {201, 201}, {100, 100}},
      {1280, 960, 640, 480, Kind::kPlanar, 330, {1279, 959}, {639, 809}},
      {1000, 800, 640, 480, Kind::kPlanar, 120, {180 + 430, 160 + 310}, {430, 430}},
      {1000, 800, 640, 480, Kind::kPlanar, 120, {5, 5}, {0, 120}},  // border: the nearest edge
      {640, 480, 320, 200, Kind::kChained, 0, {639, 479}, {638, 199}},
      {640, 480, 640, 400, Kind::kText, 0, {85, 40 + 33}, {80, 16}},  // cell (10, 2)
  };
  for (const Case& c : cases) {
    const ViewGeometry g =
        FitPicture(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight, c.kind);
    const Point driver = PictureToDriver(WindowToPicture(g, c.window.x, c.window.y), c.kind,
                                         c.pictureHeight, c.startRow);
    EXPECT_EQ(driver, c.driver) << c.windowWidth << " " << c.window.x << "," << c.window.y;
  }
}

// The view follows the host's movement, never the distance between the arrow and the host
// pointer; elsewhere the arrow goes under the host pointer.
TEST(InputMapping, PointerMovesLetTheViewFollowTheHostsMovementOnly) {
  // driver is where the arrow stands on the tall screen; last and picture are the pointer's
  // previous and new pixels in the picture. startRow is the tall screen's row shown first, so the
  // arrow's display row is driver.y - startRow.
  struct Case {
    const char* what;
    Point driver, last, picture;
    int startRow;
    std::vector<Point> moves;
  };
  // The view scrolls when the arrow goes below display row 460 or above row 20. With the arrow at
  // 100 and the pointer going from 465 to 470, a direct move to 470 would scroll by ten rows;
  // stopping at 460 first and then adding the pointer's own five scrolls by five.
  const Case cases[] = {
      {"under the pointer", {100, 100}, {100, 100}, {300, 200}, 0, {{300, 200}}},
      {"at rest", {300, 200}, {300, 200}, {300, 200}, 0, {}},
      {"a jump into the bottom rows pushes the view by all of it",
       {100, 100},
       {100, 100},
       {300, 470},
       0,
       {{300, 470}}},
      {"on down in them after the view moved under the arrow: by the pointer's row, not two",
       {300, 462},
       {300, 462},
       {300, 463},
       1,
       {{300, 463}}},
      {"in them the arrow's way back stops at the edge, then moves as the pointer did",
       {300, 100},
       {300, 465},
       {300, 470},
       0,
       {{300, 460}, {300, 465}}},
      {"placed by the program, the pointer resting in the bottom rows: up to the edge only",
       {430, 310},
       {100, 470},
       {100, 470},
       0,
       {{100, 460}}},
      {"placed by the program, the pointer elsewhere: under it",
       {430, 310},
       {100, 100},
       {100, 100},
       0,
       {{100, 100}}},
      {"up in the bottom rows with the arrow above the pointer: it waits, the view stays",
       {300, 471},
       {300, 479},
       {300, 470},
       10,
       {}},
      {"sideways there", {300, 471}, {300, 470}, {310, 470}, 10, {{310, 471}}},
      {"the top rows, going up", {50, 121}, {50, 21}, {50, 10}, 100, {{50, 110}}},
      {"the top rows, the view at the top", {50, 21}, {50, 21}, {50, 10}, 0, {{50, 10}}},
      {"the view at its end: under the pointer",
       {300, 470},
       {300, 470},
       {300, 475},
       330,
       {{300, 805}}},
      {"back up from there", {300, 470}, {300, 470}, {300, 200}, 330, {{300, 530}}},
  };
  // The whole list is compared, so an extra stop or a changed order fails too.
  for (const Case& c : cases) {
    EXPECT_EQ(PointerMoves(c.driver, c.last, c.picture, c.startRow), c.moves) << c.what;
  }
}

// The first move reaches the edge row of the view, 100 + 460 down or 100 + 20 up, and the second
// goes beyond it by the rows of the notches. An arrow already on the edge row needs only the
// second, and no notches give no moves.
TEST(InputMapping, WheelPushesThePointerPastTheEdgeOfTheView) {
  // Down from display row 200 with the view at 100: to row 460 (no scroll), then on by the
  // wheel's rows, which the view follows.
  EXPECT_EQ(WheelMoves(1, Point{300, 300}, 100),
            (std::vector<Point>{{300, 560}, {300, 560 + kWheelRowsPerNotch}}));
  EXPECT_EQ(WheelMoves(-2, Point{300, 300}, 100),
            (std::vector<Point>{{300, 120}, {300, 120 - 2 * kWheelRowsPerNotch}}));
  EXPECT_EQ(WheelMoves(1, Point{7, 460}, 0), (std::vector<Point>{{7, 460 + kWheelRowsPerNotch}}));
  EXPECT_TRUE(WheelMoves(0, Point{7, 460}, 0).empty());
}

TEST(InputMapping, KeysAsTheBiosGivesThem) {
  struct Case {
    SDL_Keycode key;
    std::uint16_t modifiers;
    std::optional<BiosKey> bios;
  };
  // A BiosKey is the character and then the scan code; keys without a character, such as F1 and
  // the arrows, have 0 there. std::nullopt means that this function gives the program nothing for
  // the key.
  const Case cases[] = {
      {SDLK_ESCAPE, 0, BiosKey{0x1B, 0x01}},
      {SDLK_RETURN, 0, BiosKey{0x0D, 0x1C}},
      {SDLK_KP_ENTER, 0, BiosKey{0x0D, 0x1C}},
      {SDLK_RETURN, KMOD_LALT, std::nullopt},  // the fullscreen toggle
      {SDLK_F11, 0, std::nullopt},
      {SDLK_BACKSPACE, 0, BiosKey{0x08, 0x0E}},
      {SDLK_F1, 0, BiosKey{0, 0x3B}},
      {SDLK_F3, 0, BiosKey{0, 0x3D}},
      {SDLK_PAGEUP, 0, BiosKey{0, 0x49}},
      {SDLK_PAGEDOWN, 0, BiosKey{0, 0x51}},
      {SDLK_UP, 0, BiosKey{0, 0x48}},
      {SDLK_DOWN, 0, BiosKey{0, 0x50}},
      {SDLK_LEFT, 0, BiosKey{0, 0x4B}},
      {SDLK_RIGHT, 0, BiosKey{0, 0x4D}},
      {SDLK_HOME, 0, BiosKey{0, 0x47}},
      {SDLK_END, 0, BiosKey{0, 0x4F}},
      {SDLK_INSERT, 0, BiosKey{0, 0x52}},
      {SDLK_DELETE, 0, BiosKey{0, 0x53}},
      {SDLK_KP_9, 0, BiosKey{0, 0x49}},     // Num Lock off: Page Up
      {SDLK_KP_9, KMOD_NUM, std::nullopt},  // on: the digit comes as text
      {SDLK_a, 0, std::nullopt},            // letters come as text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyForHostKey(c.key, c.modifiers), c.bios) << SDL_GetKeyName(c.key);
  }
  // Either Alt key with Return toggles fullscreen. KeyForHostKey has to refuse the same
  // combinations, or the program would get an Enter as well.
  EXPECT_EQ(HostKeyFor(SDLK_F11, 0), HostKey::kToggleFullscreen);
  EXPECT_EQ(HostKeyFor(SDLK_RETURN, KMOD_RALT), HostKey::kToggleFullscreen);
  EXPECT_EQ(HostKeyFor(SDLK_RETURN, 0), HostKey::kNone);

  // A character brings the scan code of the key it is typed with, so '+' has 0x0D and a capital Z
  // the code of its key, 0x2C. The last two bytes are one accented letter in UTF-8 and give no
  // key.
  EXPECT_EQ(
      KeysForText("s+ Z1\xC3\xA9"),
      (std::vector<BiosKey>{{'s', 0x1F}, {'+', 0x0D}, {' ', 0x39}, {'Z', 0x2C}, {'1', 0x02}}));
}

}  // namespace
}  // namespace host
