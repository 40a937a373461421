// Loads arbitrary bytes as a module through the program's own loader and the machine's DOS, runs
// the pre-scan and plays a few thousand ticks. Bytes of the title (which the loader takes as
// they are) choose the options and the mixing rate.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/settings.h"
#include "engine/module.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "pc/machine.h"

namespace {

constexpr int kTicks = 3000;

struct Harness {
  Harness() {
    char folderName[] = "/tmp/ondascope-fuzz-XXXXXX";
    if (mkdtemp(folderName) == nullptr) abort();
    folder = folderName;
    pc::MachineOptions options;
    options.report = [](std::string_view) {};
    machine = std::make_unique<pc::Machine>(options);
    machine->dos().files().MapDrive(2, folder);
    binding = std::make_unique<pc::MachineBinding>(*machine);
  }
  ~Harness() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  std::filesystem::path folder;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<pc::MachineBinding> binding;
};

// What the mixer does to a voice's position over one block, roughly: enough for the commands
// that look at the position to see it move.
void MoveLikeTheMixer(Voice& voice) {
  if (voice.sampleData == nullptr) return;
  const std::uint32_t advanced = (std::uint32_t{voice.position} << 8 | voice.positionFraction) +
                                 std::uint32_t{voice.step} * 360;
  voice.position = static_cast<std::uint16_t>(advanced >> 8);
  voice.positionFraction = static_cast<std::uint8_t>(advanced);
  if (voice.position >= voice.end && voice.loopEnd != 0) voice.position = voice.loopStart;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  {
    std::ofstream file(harness.folder / "FUZZ.MOD", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  settings = Settings{};
  ResetModule();
  InitSequencer();
  LoadModule("C:\\FUZZ.MOD");
  ScanSong();

  const std::uint8_t choice = size > 0 ? data[0] : 0;
  settings.loopSong = choice & 1;
  settings.backwardJumps = (choice >> 1) & 1;
  const std::uint16_t rate = size > 2 ? static_cast<std::uint16_t>(data[1] << 8 | data[2]) : 0;
  sequencer.stepConstant = kPeriodClock / (2000 + rate % 44001);
  ResetSequencer();
  playing = true;
  for (int tick = 0; tick < kTicks; ++tick) {
    for (Voice& voice : voices) MoveLikeTheMixer(voice);
    SequencerTick();
    if ((choice & 0x04) != 0 && tick % 500 == 499) JumpPreviousOrder();
    if ((choice & 0x08) != 0 && tick % 700 == 699) JumpNextOrder();
    if ((choice & 0x10) != 0 && tick == kTicks / 2) RecomputeSteps();
    SongPosition();
  }
  playing = false;
  FreeModule();
  return 0;
}
