#pragma once

// A 16-colour screen with the mouse set up (the arrow hidden), the panel font and the panel's
// slider colours: where the slider and list tests draw and press.

#include <gtest/gtest.h>

#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "pc/video/vga_pixels.h"
#include "support/test_machine.h"
#include "widgets/choice_lists.h"
#include "widgets/slider.h"

namespace testing_support {

class WidgetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    InitMouse();
    InitSliders();
    InitChoiceLists();
    SetVideoMode(0x12);
    SetupMouse();
    RegisterFont(kFontPanel, PanelFont.data());
    SelectFont(kFontPanel);
    sliderStyle.shadow = 5;
    sliderStyle.highlight = 7;
    sliderStyle.background = 4;
    sliderStyle.knobFace = 4;
    FillBox(0, 0, 639, 479, kScreen);
  }

  static constexpr int kScreen = 2;

  pc::Vga& vga() { return t_.machine().vga(); }
  int Pixel(int x, int y) { return PixelIndex(vga(), x, y); }
  void MoveTo(int x, int y) { t_.machine().mouse().Deliver(pc::MouseDriver::Input::MoveTo(x, y)); }
  // Presses far enough apart never make a double click.
  void PressAt(int x, int y) {
    ticks_ += 10;
    t_.machine().bios().SetTicks(ticks_);
    MoveTo(x, y);
    t_.machine().mouse().Deliver(pc::MouseDriver::Input::Press(pc::MouseDriver::kLeft));
  }
  void Release() {
    t_.machine().mouse().Deliver(pc::MouseDriver::Input::Release(pc::MouseDriver::kLeft));
  }
  void ClickAt(int x, int y) {
    PressAt(x, y);
    Release();
  }

  TestMachine t_;
  std::uint32_t ticks_ = 100;
};

}  // namespace testing_support
