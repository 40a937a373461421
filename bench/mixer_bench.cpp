// The innermost loop of the player: one block of four channels mixed into scopeSource and
// converted into a device's frame format. A block is 1/50 s of sound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/settings.h"
#include "pc/machine.h"

namespace {

struct MixerSetUp {
  explicit MixerSetUp(std::uint8_t device, std::uint16_t rate) : binding(machine) {
    ResetProgramRecords();
    StartEngine(CardSearch::kNone);
    settings.playDevice = device;
    SetMixingRate(rate);
    playback.stereoOutput = device == LptStereoDac || device == Sb16Stereo;
    playback.sixteenBitOutput = device == Sb16Stereo;
    // Four looping samples at different pitches, as a busy song has them.
    for (int k = 0; k < 4; ++k) {
      std::vector<std::uint8_t>& data = samples[k];
      data.resize(8000);
      for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>((i * (k + 3)) ^ (i >> 3));
      }
      Voice& voice = voices[k];
      voice.sampleData = data.data();
      voice.dataLength = static_cast<std::uint16_t>(data.size());
      voice.loopStart = 2000;
      voice.loopEnd = voice.end = voice.dataLength;
      voice.step = static_cast<std::uint16_t>(0x0100 + 0x57 * k);
      voice.volume = static_cast<std::uint8_t>(40 + 8 * k);
    }
  }
  pc::Machine machine;
  pc::MachineBinding binding;
  std::vector<std::uint8_t> samples[4];
};

void BM_MixAndConvertBlock(benchmark::State& state) {
  const auto device = static_cast<std::uint8_t>(state.range(0));
  MixerSetUp setUp(device, 44100);
  for (auto _ : state) {
    MixBlock();
    ConvertBlock();
    benchmark::DoNotOptimize(soundBuffer.outputArea[0]);
  }
  state.SetItemsProcessed(state.iterations() * playback.framesPerTick);
  state.counters["framesPerBlock"] = playback.framesPerTick;
}
// 8-bit mono (the DAC), 8-bit stereo, 16-bit stereo (the SB 16's format) at 44,100 Hz.
BENCHMARK(BM_MixAndConvertBlock)
    ->Arg(LptDac)
    ->Arg(LptStereoDac)
    ->Arg(Sb16Stereo)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
