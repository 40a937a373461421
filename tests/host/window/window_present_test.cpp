// The window hands over only what changed: after any run of changes, what its surface shows
// must still be the whole picture, at every scale.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/window/picture_hand_over.h"
#include "host/window/window.h"
#include "pc/machine.h"

namespace host {
namespace {

class OffscreenVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
    std::string error;
    window_ = Window::Open(error);
    ASSERT_NE(window_, nullptr) << error;
  }
  void TearDown() override {
    window_.reset();
    SDL_Quit();
  }

  void Resize(int width, int height) {
    SDL_SetWindowSize(SDL_GetWindowFromID(window_->Id()), width, height);
    window_->SizeChanged();
  }

  // View pixels that differ from the picture a renderer of its own makes of the card.
  int Mismatches(const pc::Vga& vga) {
    pc::VgaRenderer fresh;
    const pc::RgbImage& picture = fresh.Render(vga);
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window_->Id()));
    const Rect& view = window_->Geometry().view;
    EXPECT_EQ(surface->format->BytesPerPixel, 4);
    int mismatches = 0;
    for (int row = 0; row < view.height; ++row) {
      const auto* pixels = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(surface->pixels) + (view.y + row) * surface->pitch);
      const int y = row * picture.height / view.height;
      for (int column = 0; column < view.width; ++column) {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        SDL_GetRGB(pixels[view.x + column], surface->format, &r, &g, &b);
        const std::uint32_t shown = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        mismatches += shown != picture.At(column * picture.width / view.width, y);
      }
    }
    return mismatches;
  }

  // What the window does with a frame the machine offers: the changed part of the card's
  // picture, through the hand-over between their threads.
  void Present(const pc::Vga& vga) {
    const pc::RgbImage& image = renderer_.Render(vga);
    ++frameAt_;
    handOver_.Offer(renderer_, image, vga.DisplayKind(), pc::VgaRenderer::BorderColour(vga),
                    frameAt_);
    pc::TimeNs next = 0;
    handOver_.TakeUpTo(frameAt_, picture_, next);
    window_->Draw(picture_);
    picture_.changed.clear();
    window_->Show();
  }

  std::unique_ptr<Window> window_;
  pc::VgaRenderer renderer_;
  PictureHandOver handOver_;
  Picture picture_;
  pc::TimeNs frameAt_ = 0;
};

TEST_F(OffscreenVideo, PartialUpdatesKeepTheWholePictureAtEveryScale) {
  pc::Machine machine;
  pc::Vga& vga = machine.vga();
  machine.video().SetMode(0x12);
  std::uint32_t state = 2024;
  auto random = [&](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  // Same size, twice the size, shrunk, and larger than the picture without a whole factor.
  const int sizes[][2] = {{640, 480}, {1280, 960}, {500, 390}, {900, 700}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    Resize(size[0], size[1]);
    Present(vga);
    ASSERT_EQ(Mismatches(vga), 0);
    for (int round = 0; round < 4; ++round) {
      // Scattered bytes of all four planes, some rewritten with what they held, and a colour.
      for (int i = 0; i < 300; ++i) {
        const auto offset = static_cast<std::uint16_t>(random(80 * 480));
        vga.planes().SetSequencer(pc::VgaMemory::kSeqMapMask,
                                  static_cast<std::uint8_t>(random(16)));
        vga.ReadMemory(offset);
        vga.WriteMemory(offset, static_cast<std::uint8_t>(i % 3 == 0 ? 0 : random(256)));
      }
      vga.dac().SetEntry(static_cast<std::uint8_t>(random(64)),
                         pc::DacColour{static_cast<std::uint8_t>(random(64)), 0, 31});
      Present(vga);
      ASSERT_EQ(Mismatches(vga), 0) << "round " << round;
    }
  }
  // The text screen: a character changes alone.
  machine.video().SetMode(3);
  Present(vga);
  machine.memory().Write8(0xB8000 + 2 * 85, 'A');
  machine.memory().Write8(0xB8000 + 2 * 85 + 1, 0x1E);
  Present(vga);
  EXPECT_EQ(Mismatches(vga), 0);
}

// The machine runs ahead of the sound: frames wait in the hand-over until the window takes
// those whose time has come, in order, and the picture then holds each frame's changes.
TEST(PictureHandOver, FramesAreTakenWhenTheirTimeComes) {
  pc::Machine machine;
  pc::Vga& vga = machine.vga();
  machine.video().SetMode(0x12);
  pc::VgaRenderer renderer;
  PictureHandOver handOver;
  auto offer = [&](pc::TimeNs at) {
    const pc::RgbImage& image = renderer.Render(vga);
    handOver.Offer(renderer, image, vga.DisplayKind(), pc::VgaRenderer::BorderColour(vga), at);
    return image;
  };
  auto paint = [&](std::uint16_t offset) {
    vga.planes().SetSequencer(pc::VgaMemory::kSeqMapMask, 0x0F);
    vga.ReadMemory(offset);
    vga.WriteMemory(offset, 0xFF);
  };
  const pc::RgbImage first = offer(0);
  paint(80 * 10);  // row 10's first byte column
  const pc::RgbImage second = offer(100);
  paint(80 * 300 + 5);
  const pc::RgbImage third = offer(200);
  ASSERT_NE(first.pixels, second.pixels);

  Picture picture;
  pc::TimeNs next = 0;
  EXPECT_TRUE(handOver.TakeUpTo(150, picture, next));
  EXPECT_EQ(next, 200);
  EXPECT_EQ(picture.image.pixels, second.pixels) << "the first two frames, not the third";
  EXPECT_FALSE(handOver.TakeUpTo(199, picture, next));
  picture.changed.clear();
  EXPECT_TRUE(handOver.TakeUpTo(200, picture, next));
  EXPECT_EQ(next, pc::kNever);
  EXPECT_EQ(picture.image.pixels, third.pixels);
  ASSERT_EQ(picture.changed.size(), 1u) << "only the third frame's change";
  EXPECT_EQ(picture.changed[0].row, 300);
  EXPECT_EQ(picture.changed[0].first, 40);
  EXPECT_EQ(picture.changed[0].end, 48);
}

}  // namespace
}  // namespace host
