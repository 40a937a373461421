// What a frame costs: converting what changed, handing it from the machine's thread to the
// window's, scaling it into the window's surface and handing that over. SDL's offscreen driver
// stands in for the window system, so the figures leave out the window system's own copy.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "host/window/picture_hand_over.h"
#include "host/window/window.h"
#include "panel_setup.h"
#include "pc/machine.h"
#include "pc/video/vga_render.h"

namespace {

// A window of the picture's size times `scale`, and what the machine's and the window's threads
// do with each frame.
class OffscreenWindow {
 public:
  explicit OffscreenWindow(int scale = 1) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    std::string error;
    window_ = host::Window::Open(error);
    if (window_ != nullptr) {
      SDL_SetWindowSize(SDL_GetWindowFromID(window_->Id()), 640 * scale, 480 * scale);
      window_->SizeChanged();
    }
  }
  ~OffscreenWindow() {
    window_.reset();
    SDL_Quit();
  }
  host::Window* get() { return window_.get(); }

  void Present(const pc::Vga& vga) {
    const pc::RgbImage& image = renderer_.Render(vga);
    ++frame_;
    handOver_.Offer(renderer_, image, vga.DisplayKind(), pc::VgaRenderer::BorderColour(vga),
                    frame_);
    pc::TimeNs next = 0;
    handOver_.TakeUpTo(frame_, picture_, next);
    window_->Draw(picture_);
    picture_.changed.clear();
    window_->Show();
  }

 private:
  std::unique_ptr<host::Window> window_;
  pc::VgaRenderer renderer_;
  host::PictureHandOver handOver_;
  host::Picture picture_;
  pc::TimeNs frame_ = 0;
};

// Without offscreen video there is nothing to measure: the benchmark says so.
bool Opened(OffscreenWindow& window, benchmark::State& state) {
  if (window.get() != nullptr) return true;
  state.SkipWithError("no offscreen video");
  return false;
}

void Scribble(pc::Vga& vga, int rows, std::uint8_t value) {
  for (int p = 0; p < 4; ++p) {
    std::uint8_t* plane = vga.planes().Plane(p);
    for (int i = 0; i < rows * 80; ++i) plane[i] = static_cast<std::uint8_t>(value + i + p);
  }
}

// A scope's worth of rows changes every frame (drawn through the card, so the change
// tracking sees it).
void BM_PresentChangedRows(benchmark::State& state) {
  OffscreenWindow window;
  if (!Opened(window, state)) return;
  pc::Machine machine;
  machine.video().SetMode(0x12);
  const int rows = static_cast<int>(state.range(0));
  std::uint8_t value = 0;
  window.Present(machine.vga());
  for (auto _ : state) {
    ++value;
    machine.vga().planes().SetSequencer(pc::VgaMemory::kSeqMapMask, 0x0F);
    for (int i = 0; i < rows * 80; ++i) {
      machine.vga().WriteMemory(static_cast<std::uint16_t>(i),
                                static_cast<std::uint8_t>(value + i));
    }
    window.Present(machine.vga());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentChangedRows)->Arg(0)->Arg(130)->Arg(480)->Unit(benchmark::kMicrosecond);

// The palette moves every frame (the lights): every row is converted and handed over.
void BM_PresentPaletteChange(benchmark::State& state) {
  OffscreenWindow window;
  if (!Opened(window, state)) return;
  pc::Machine machine;
  machine.video().SetMode(0x12);
  Scribble(machine.vga(), 480, 7);
  std::uint8_t level = 0;
  for (auto _ : state) {
    level = static_cast<std::uint8_t>((level + 1) & 63);
    machine.vga().dac().SetEntry(3, pc::DacColour{level, 0, 0});
    window.Present(machine.vga());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentPaletteChange)->Unit(benchmark::kMicrosecond);

// The panel while a song plays: one display pass between two frames (the pass itself is not
// timed), with every display on, in a window of the picture's size and of twice that.
void BM_PresentLivePanel(benchmark::State& state) {
  OffscreenWindow window(static_cast<int>(state.range(0)));
  if (!Opened(window, state)) return;
  bench_support::PanelSetUp panel;
  window.Present(panel.machine.vga());
  for (auto _ : state) {
    state.PauseTiming();
    displayPass();
    state.ResumeTiming();
    window.Present(panel.machine.vga());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentLivePanel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
