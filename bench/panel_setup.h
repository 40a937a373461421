#pragma once

// The panel drawn as start-up draws it, with a machine timer in the engine's place that hands
// over a new block of four busy channels every tick: what the display pass and the window
// meet while a song plays.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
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
#include "pc/machine.h"
#include "screens/main_panel.h"
#include "support/panel_startup.h"
#include "visuals/display_pass.h"
#include "visuals/lights.h"
#include "visuals/main_screen.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"
#include "visuals/status_panel.h"
#include "widgets/buttons.h"

namespace bench_support {

constexpr pc::TimeNs kTick = 20'000'000;
constexpr int kBlocks = 16;

// The panel drawn as start-up draws it, and a machine timer in the engine's place that hands
// over a new block of four busy channels every tick.
struct PanelSetUp {
  PanelSetUp() : binding(machine) {
    testing_support::DrawPanelAsStartupDoes();
    SetBlockGeometry(360);
    scope.assign(kScopeBufferBytes, 0xFF);
    scopeBuffer = scope.data();
    source.assign(kScopeFrameAreaBytes, 0);
    soundBuffer.scopeSource = source.data();
    RedrawScreen();
    ShowPanelPalette();  // which also ends the black-out of the attribute palette's writes

    for (int b = 0; b < kBlocks; ++b) {
      std::vector<std::uint8_t>& block = blocks[b];
      block.resize(kScopeFrameAreaBytes);
      for (int f = 0; f < kScopeFrames; ++f) {
        for (int k = 0; k < 4; ++k) {
          const double phase = 2 * std::numbers::pi * f * (0.01 + 0.037 * k + 0.003 * b);
          const double v =
              (3000 + 900 * ((b + k) % 5)) * std::sin(phase) + 1500 * std::sin(phase * 7.3 + b);
          const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
          block[8 * f + 2 * k] = static_cast<std::uint8_t>(value);
          block[8 * f + 2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
        }
      }
    }
    timer = machine.scheduler().Add("mixing pass", pc::Scheduler::Kind::kHardware,
                                    [this](pc::TimeNs due) { MixingPass(due); });
    machine.scheduler().Arm(timer, kTick);
    playing = true;
  }
  ~PanelSetUp() {
    playing = false;
    scopeBuffer = nullptr;
    soundBuffer = SoundBuffer{};
  }
  void MixingPass(pc::TimeNs due) {
    std::memcpy(source.data(), blocks[next++ % kBlocks].data(), kScopeFrameAreaBytes);
    passToggle = static_cast<std::uint8_t>(3 - passToggle);
    playback.tickCredit = static_cast<std::uint8_t>(playback.tickCredit + 4);
    ++sequencer.tickCount;
    machine.scheduler().Arm(timer, due + kTick);
  }

  pc::Machine machine;
  pc::MachineBinding binding;
  std::vector<std::uint8_t> scope;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> blocks[kBlocks];
  int timer = -1;
  int next = 0;
};

}  // namespace bench_support
