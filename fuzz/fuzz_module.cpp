// Loads arbitrary bytes as a module through the program's own loader and the machine's DOS, runs
// the pre-scan and plays a few thousand ticks through the mixer. Bytes of the title (which the
// loader takes as they are) choose the options, the output format and the mixing rate.

#include <cstddef>
#include <cstdint>

#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "fuzz_machine.h"

namespace {

constexpr int kTicks = 3000;

struct Harness {
  Harness() {
    // The sound buffer is allocated once, as at the program's start.
    StartEngine(CardSearch::kNone);
  }
  FuzzMachine machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.machine.WriteInput("FUZZ.MOD", data, size);
  settings = Settings{};
  ResetProgramRecords();
  LoadModule("C:\\FUZZ.MOD");
  ScanSong();

  const std::uint8_t choice = size > 0 ? data[0] : 0;
  settings.loopSong = choice & 1;
  settings.backwardJumps = (choice >> 1) & 1;
  const std::uint16_t rate = size > 2 ? static_cast<std::uint16_t>(data[1] << 8 | data[2]) : 0;
  // The timer-fed devices cover every 8-bit format; the 16-bit ones are switched on by hand.
  settings.playDevice = static_cast<std::uint8_t>(LptDac + (choice >> 5) % 3);
  SetMixingRate(rate);
  settings.stereoMixing = (choice >> 7) & 1;
  if (size > 3) {
    playback.sixteenBitOutput = (data[3] & 1) != 0;
    playback.stereoOutput = (data[3] & 2) != 0;
    playback.swappedStereo = (data[3] & 4) != 0;
    if (playback.sixteenBitOutput) playback.bytesPerFrame = playback.stereoOutput ? 4 : 2;
  }
  ResetSequencer();
  playing = true;
  for (int tick = 0; tick < kTicks; ++tick) {
    MixBlock();
    SequencerTick();
    ConvertBlock();
    if ((choice & 0x04) != 0 && tick % 500 == 499) JumpPreviousOrder();
    if ((choice & 0x08) != 0 && tick % 700 == 699) JumpNextOrder();
    if ((choice & 0x10) != 0 && tick == kTicks / 2) RecomputeSteps();
    SongPosition();
  }
  playing = false;
  FreeModule();
  return 0;
}
