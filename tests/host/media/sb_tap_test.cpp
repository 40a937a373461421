// The Sound Blaster's tap in a WAV: the card's own samples at the card's own rate.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

#include "host/media/sound_recording.h"
#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

namespace host {
namespace {

void Dsp(std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) pc::Out(0x22C, b);
}

TEST(SoundBlasterTap, KeepsTheLastFormatAtTheRateTheCardStates) {
  testing_support::TempDir dir;
  pc::Machine machine;  // an SB 16 at 220h, DMA 1 and 5
  pc::MachineBinding binding(machine);
  std::string error;
  auto tap = TapRecording::Start(machine.outputMix(), "sb", dir.path() / "sb.wav", error);
  ASSERT_NE(tap, nullptr) << error;

  // A direct byte first (8-bit mono), then a block of 16-bit stereo at 11,025 Hz: the WAV
  // holds the stereo frames only.
  Dsp({0x10, 0x99});
  for (int i = 0; i < 100; ++i) {
    machine.memory().Write16(0x20000 + 4 * i, static_cast<std::uint16_t>(1000 * i));
    machine.memory().Write16(0x20000 + 4 * i + 2, static_cast<std::uint16_t>(-7 * i));
  }
  pc::Out(0xD6, 0x49);  // channel 5: single transfer, read
  pc::Out(0xC4, 0x00);
  pc::Out(0xC4, 0x00);  // word address 0 of page 2: 20000h
  pc::Out(0xC6, 199 & 0xFF);
  pc::Out(0xC6, 0);
  pc::Out(0x8B, 0x02);
  pc::Out(0xD4, 0x01);
  Dsp({0x41, 11025 >> 8, 11025 & 0xFF, 0xB0, 0x30, 199, 0});
  testing_support::RunFor(machine, 20 * pc::kNsPerMillisecond);
  machine.outputMix().RenderUpTo(machine.clock().Now());
  ASSERT_TRUE(tap->Finish(error)) << error;

  SF_INFO info{};
  SNDFILE* file = sf_open((dir.path() / "sb.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  EXPECT_EQ(info.samplerate, 11025);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(info.frames, 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(samples[2 * i], static_cast<short>(1000 * i));
    EXPECT_EQ(samples[2 * i + 1], static_cast<short>(-7 * i));
  }
}

}  // namespace
}  // namespace host
