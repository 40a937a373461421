// One display pass with every display on, while a song plays: the five oscilloscopes, the
// level lights, the 128-point spectrum with its bars, the psychedelic lights and the status
// fields. The main loop runs one pass per fiftieth of a second.
#include <benchmark/benchmark.h>

#include "panel_setup.h"

namespace {

void BM_DisplayPassEverythingOn(benchmark::State& state) {
  bench_support::PanelSetUp panel;
  settings.fftMethod = static_cast<std::uint8_t>(state.range(0));
  ResetSpectrum();
  LayoutSpectrumPanel();
  for (auto _ : state) displayPass();
}
BENCHMARK(BM_DisplayPassEverythingOn)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
