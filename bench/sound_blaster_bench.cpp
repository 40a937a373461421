// What the Sound Blaster's DAC costs per sample: one second of the machine with the card
// playing auto-initialised blocks, against the same second with the card silent. The speakers
// render both at 48 kHz; the difference over 44,100 samples is the DAC's own cost.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pc/machine.h"
#include "pc/program_interface.h"

namespace {

constexpr std::uint32_t kArea = 0x20000;
constexpr int kFrames = 882;  // 1/50 s at 44,100 Hz

void Acknowledge() {
  pc::In(0x22F);
  pc::In(0x22E);
  pc::Out(0x20, 0x20);
}

// Plays 16-bit stereo (or 8-bit mono) blocks of 1/50 s at 44,100 Hz from channel 5 (or 1).
void StartCard(pc::Machine& machine, bool sixteenBitStereo) {
  for (std::uint32_t i = 0; i < 4 * 2 * kFrames; ++i) {
    machine.memory().Write8(kArea + i, static_cast<std::uint8_t>(i * 7));
  }
  pc::dos::SetVector(0x0D, pc::HandlerAddress(Acknowledge));
  pc::Out(0x21, static_cast<std::uint8_t>(pc::In(0x21) & ~0x20));
  const auto out = [](std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) pc::Out(0x22C, b);
  };
  out({0x41, 44100 >> 8, 44100 & 0xFF});
  if (sixteenBitStereo) {
    constexpr std::uint16_t words = 2 * 2 * kFrames - 1;
    pc::Out(0xD6, 0x59);
    pc::Out(0xC4, static_cast<std::uint8_t>((kArea / 2) & 0xFF));
    pc::Out(0xC4, static_cast<std::uint8_t>((kArea / 2) >> 8));
    pc::Out(0xC6, words & 0xFF);
    pc::Out(0xC6, words >> 8);
    pc::Out(0x8B, static_cast<std::uint8_t>((kArea / 131072) * 2));
    pc::Out(0xD4, 1);
    out({0xB6, 0x30, (2 * kFrames - 1) & 0xFF, (2 * kFrames - 1) >> 8});
  } else {
    constexpr std::uint16_t bytes = 2 * kFrames - 1;
    pc::Out(0x0B, 0x59);
    pc::Out(0x02, kArea & 0xFF);
    pc::Out(0x02, (kArea >> 8) & 0xFF);
    pc::Out(0x03, bytes & 0xFF);
    pc::Out(0x03, bytes >> 8);
    pc::Out(0x83, static_cast<std::uint8_t>(kArea >> 16));
    pc::Out(0x0A, 1);
    out({0xC6, 0x00, (kFrames - 1) & 0xFF, (kFrames - 1) >> 8});
  }
}

void RunSecond(pc::Machine& machine) {
  const pc::TimeNs end = machine.clock().Now() + pc::kNsPerSecond;
  while (machine.scheduler().NextDue(true) <= end) machine.Halt();
  machine.clock().Set(end);
  machine.outputMix().RenderUpTo(end);
}

void BM_MachineSecond(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));  // 0 silent, 1 8-bit mono, 2 16-bit stereo
  pc::Machine machine;
  pc::MachineBinding binding(machine);
  machine.outputMix().SetSink(
      [](std::span<const std::int16_t> frames) { benchmark::DoNotOptimize(frames.data()); });
  if (mode != 0) StartCard(machine, mode == 2);
  for (auto _ : state) RunSecond(machine);
  state.SetItemsProcessed(state.iterations() * 44'100);
  state.SetLabel(mode == 0 ? "card silent" : mode == 1 ? "8-bit mono" : "16-bit stereo");
}
BENCHMARK(BM_MachineSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
