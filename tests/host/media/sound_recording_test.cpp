// WAV files of the speakers and of a device's tap, read back with libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

#include "host/media/sound_recording.h"
#include "host/media/wav_writer.h"
#include "pc/program_interface.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace host {
namespace {

using testing_support::ReadWav;
using testing_support::WavContents;

TEST(WavWriter, WritesWhatLibsndfileReadsBack) {
  testing_support::TempDir dir;
  struct Case {
    WavWriter::Sample sample;
    int channels;
    int rateHz;
    std::vector<std::int16_t> values;
    // What libsndfile returns as 16-bit samples. Unsigned bytes are centred on 128 and scaled by
    // 256, so 128 reads as 0, 0 as -32768 and 255 as 32512.
    std::vector<short> readBack;
    int format;
  };
  const Case cases[] = {
      {WavWriter::Sample::kSigned16,
       2,
       48000,
       {0, -1, 32767, -32768},
       {0, -1, 32767, -32768},
       SF_FORMAT_PCM_16},
      {WavWriter::Sample::kUnsigned8,
       1,
       44191,
       {128, 0, 255},
       {0, -32768, 127 * 256},
       SF_FORMAT_PCM_U8},
  };
  for (const Case& c : cases) {
    // Both cases use the same path, so the second also shows that Create replaces an existing
    // file.
    const auto path = dir.path() / "out.wav";
    std::string error;
    auto writer = WavWriter::Create(path, c.rateHz, c.channels, c.sample, error);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_TRUE(writer->Write(c.values));
    // Closed before the read, so that the reader sees a finished file.
    EXPECT_TRUE(writer->Close());
    const WavContents read = ReadWav(path);
    EXPECT_EQ(read.info.samplerate, c.rateHz);
    EXPECT_EQ(read.info.channels, c.channels);
    EXPECT_EQ(read.info.format, SF_FORMAT_WAV | c.format);
    EXPECT_EQ(read.samples, c.readBack);
  }
  std::string error;
  // The parent folder does not exist: Create returns null and gives the reason in error instead of
  // throwing.
  EXPECT_EQ(WavWriter::Create(dir.path() / "no" / "such.wav", 48000, 2,
                              WavWriter::Sample::kSigned16, error),
            nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(SoundRecording, SpeakersAndTheLpt1TapGoToTheirFilesAtTheirRates) {
  testing_support::TempDir dir;
  pc::Machine machine;
  pc::MachineBinding binding(machine);
  std::string error;
  auto speakers = MixRecording::Start(machine, dir.path() / "speakers.wav", error);
  ASSERT_NE(speakers, nullptr) << error;
  auto tap = TapRecording::Start(machine.outputMix(), "lpt1", dir.path() / "lpt1.wav", error);
  ASSERT_NE(tap, nullptr) << error;
  // An unknown tap name gives null, and the error lists the names that this machine's mix does
  // offer.
  EXPECT_EQ(TapRecording::Start(machine.outputMix(), "lpt9", dir.path() / "x.wav", error), nullptr);
  EXPECT_NE(error.find("lpt1 lpt2 stereoinone speaker fm"), std::string::npos) << error;

  std::vector<std::uint8_t> sent;
  testing_support::StartTimerFrames(27, [&sent] {
    // The step of 7 wraps at 256 (byte 37 is 259 - 256 = 3) and repeats a value only after 256
    // bytes, so a lost, doubled or swapped sample shows up. The handler keeps a reference to sent,
    // which must outlive the run below.
    const auto byte = static_cast<std::uint8_t>(sent.size() * 7);
    sent.push_back(byte);
    pc::Out(0x378, byte);
  });
  const pc::TimeNs end = machine.clock().Now() + 100 * pc::kNsPerMillisecond;
  while (machine.clock().Now() < end) {
    // Halt moves the virtual clock on to the next interrupt; without it the loop would not end.
    // Only the speakers' recording is pumped along the way, the tap needs just its Finish.
    machine.Halt();
    speakers->Pump();
  }
  ASSERT_TRUE(speakers->Finish(error)) << error;
  ASSERT_TRUE(tap->Finish(error)) << error;

  const WavContents mix = ReadWav(dir.path() / "speakers.wav");
  EXPECT_EQ(mix.info.samplerate, 48000);
  EXPECT_EQ(mix.info.channels, 2);
  // 100 ms at 48,000 Hz is 4800 frames. The loop may pass its end by about one timer period, 22.6
  // µs or roughly one frame, hence the tolerance.
  EXPECT_NEAR(mix.info.frames, 4800, 2);

  const WavContents lpt1 = ReadWav(dir.path() / "lpt1.wav");
  // The exact quotient is 44,191.9; the rate in the file is rounded down.
  EXPECT_EQ(lpt1.info.samplerate, 44191) << "1,193,182 / 27";
  EXPECT_EQ(lpt1.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  // One sample for each byte sent, with none added for the time before the first or after the
  // last. It also keeps the indexing below in range.
  ASSERT_EQ(lpt1.samples.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // The byte 7, for example, reads back as (7 - 128) * 256 = -30976. The assertion stops at the
    // first mismatch, since one lost byte would shift all that follow.
    ASSERT_EQ(lpt1.samples[i], (sent[i] - 128) * 256) << i;
  }
}

}  // namespace
}  // namespace host
