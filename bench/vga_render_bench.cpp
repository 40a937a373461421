// How long the card's planes take to become an RGB picture: the window shows one 60 times a
// second, so a 640 × 480 frame must stay well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "panel_setup.h"
#include "pc/machine.h"
#include "pc/video/vga_render.h"

namespace {

void FillPlanes(pc::Vga& vga) {
  std::uint32_t state = 12345;
  for (int p = 0; p < 4; ++p) {
    std::uint8_t* plane = vga.planes().Plane(p);
    for (int i = 0; i < 65536; ++i) {
      state = state * 1664525u + 1013904223u;
      plane[i] = static_cast<std::uint8_t>(state >> 24);
    }
  }
}

// Every row converted: a new start address each frame defeats the change tracking.
void BM_PlanarFrameFull(benchmark::State& state) {
  pc::Machine machine;
  machine.video().SetMode(0x12);
  FillPlanes(machine.vga());
  pc::VgaRenderer renderer;
  std::uint16_t start = 0;
  for (auto _ : state) {
    start = static_cast<std::uint16_t>(start == 0 ? 80 : 0);
    machine.vga().crtc().SetRegister(pc::VgaCrtc::kStartAddressHigh,
                                     static_cast<std::uint8_t>(start >> 8));
    machine.vga().crtc().SetRegister(pc::VgaCrtc::kStartAddressLow,
                                     static_cast<std::uint8_t>(start));
    benchmark::DoNotOptimize(renderer.Render(machine.vga()).pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PlanarFrameFull)->Unit(benchmark::kMicrosecond);

// What a running panel costs: the oscilloscopes rewrite a few hundred bytes between frames.
void BM_PlanarFrameScopesChanged(benchmark::State& state) {
  pc::Machine machine;
  machine.video().SetMode(0x12);
  FillPlanes(machine.vga());
  pc::VgaRenderer renderer;
  renderer.Render(machine.vga());
  std::uint8_t value = 0;
  for (auto _ : state) {
    for (int row = 0; row < 136; ++row) {
      for (int column = 0; column < 80; column += 4) {
        machine.vga().WriteMemory(static_cast<std::uint16_t>(80 * row + column), ++value);
      }
    }
    benchmark::DoNotOptimize(renderer.Render(machine.vga()).pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PlanarFrameScopesChanged)->Unit(benchmark::kMicrosecond);

// The panel while a song plays: one display pass between two frames (the pass itself is not
// timed), with every display on.
void BM_PlanarFrameLivePanel(benchmark::State& state) {
  bench_support::PanelSetUp panel;
  pc::VgaRenderer renderer;
  renderer.Render(panel.machine.vga());
  for (auto _ : state) {
    state.PauseTiming();
    displayPass();
    state.ResumeTiming();
    benchmark::DoNotOptimize(renderer.Render(panel.machine.vga()).pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PlanarFrameLivePanel)->Unit(benchmark::kMicrosecond);

void BM_ChainedFrame(benchmark::State& state) {
  pc::Machine machine;
  machine.video().SetMode(0x13);
  FillPlanes(machine.vga());
  pc::VgaRenderer renderer;
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(machine.vga()).pixels.data());
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(BM_ChainedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
