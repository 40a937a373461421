#pragma once

// The main screen as start-up draws it, a ScopeBuffer of the test's own, and a machine timer
// that plays the engine's part: every fiftieth of a second a mixing pass of the test's frames
// into `scopeSource`, the toggle flipped, the tick credit raised and the tick counted.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "gfx/virtual_screen.h"
#include "pc/program_interface.h"
#include "pc/video/vga_pixels.h"
#include "screens/main_panel.h"
#include "support/panel_startup.h"
#include "support/test_machine.h"
#include "visuals/lights.h"
#include "visuals/main_screen.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"
#include "visuals/status_panel.h"
#include "widgets/buttons.h"

namespace testing_support {

// The value of a channel slot (0..3) in a frame.
using Frames = std::function<std::int16_t(int frame, int slot)>;

class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arrow stays hidden, so it never covers what the tests read.
    testing_support::DrawPanelAsStartupDoes();
    SetBlockGeometry(360);
    buffer_.assign(kScopeBufferBytes, 0xFF);
    scopeBuffer = buffer_.data();
    source_.assign(kScopeFrameAreaBytes, 0);
    soundBuffer.scopeSource = source_.data();
    RedrawScreen();
  }
  void TearDown() override {
    playing = false;
    scopeBuffer = nullptr;
    soundBuffer = SoundBuffer{};
    playback = PlaybackState{};
  }

  pc::Machine& machine() { return t_.machine(); }
  pc::Vga& vga() { return machine().vga(); }
  int Pixel(int x, int y) { return PixelIndex(vga(), x, y); }
  bool Plane0(int x, int y) {
    return (vga().planes().Plane(0)[80 * y + x / 8] >> (7 - x % 8) & 1) != 0;
  }
  // The rows y1..y2 of column x whose plane-0 bit is set.
  std::vector<int> LitRows(int x, int y1, int y2) {
    std::vector<int> rows;
    for (int y = y1; y <= y2; ++y) {
      if (Plane0(x, y)) rows.push_back(y);
    }
    return rows;
  }

  // The test's frames straight into the ScopeBuffer.
  void FillFrames(const Frames& frames) {
    for (int f = 0; f < kScopeFrames; ++f) {
      for (int slot = 0; slot < 4; ++slot) {
        StoreScopeWord(buffer_.data() + 8 * f + 2 * slot,
                       static_cast<std::uint16_t>(frames(f, slot)));
      }
    }
  }

  // From now on the engine's part is played with these frames.
  void PlayFrames(Frames frames) {
    frames_ = std::move(frames);
    auto& scheduler = machine().scheduler();
    if (timer_ < 0) {
      timer_ = scheduler.Add("test mixing pass", pc::Scheduler::Kind::kHardware,
                             [this](pc::TimeNs due) { MixingPass(due); });
    }
    if (!scheduler.IsArmed(timer_)) scheduler.Arm(timer_, machine().clock().Now() + kTick);
    playing = true;
  }
  // Paused: no more mixing passes.
  void StopFrames() {
    playing = false;
    if (timer_ >= 0) machine().scheduler().Disarm(timer_);
  }

  static constexpr pc::TimeNs kTick = 20'000'000;

  std::vector<std::uint8_t> buffer_;

 private:
  void MixingPass(pc::TimeNs due) {
    for (int f = 0; f < playback.framesPerTick; ++f) {
      for (int slot = 0; slot < 4; ++slot) {
        StoreScopeWord(source_.data() + 8 * f + 2 * slot,
                       static_cast<std::uint16_t>(frames_(f, slot)));
      }
    }
    passToggle = static_cast<std::uint8_t>(3 - passToggle);
    playback.tickCredit = static_cast<std::uint8_t>(playback.tickCredit + 4);
    ++sequencer.tickCount;
    machine().scheduler().Arm(timer_, due + kTick);
  }

  testing_support::TestMachine t_;
  std::vector<std::uint8_t> source_;
  Frames frames_;
  int timer_ = -1;
};

}  // namespace testing_support
