// The sound's path in real time, on a host clock of the test's own: a machine that the host
// holds up is caught up, without a gap while the sound it handed over lasts, and what is heard
// afterwards is what an offline run makes, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/audio/realtime_pacer.h"
#include "pc/machine.h"
#include "pc/program_interface.h"

namespace host {
namespace {

using pc::kNsPerMillisecond;
using pc::kNsPerSecond;
using pc::TimeNs;

constexpr int kDeviceFrames = 256;

// The host: a clock that moves only when the machine sleeps or is held up, and an audio device
// that takes a hand-over at every hand-over's time. What the device took from the machine is
// kept; the silence it played for want of sound is not.
class FakeHost final : public HostWaiter {
 public:
  explicit FakeHost(AudioOutput& audio) : audio_(audio) {}
  TimeNs Now() override { return now_; }
  bool Sleep(TimeNs until) override {
    Advance(std::max<TimeNs>(0, until - now_));
    return false;
  }
  void Advance(TimeNs by) {
    now_ += by;
    std::vector<StereoFrame> chunk(kDeviceFrames);
    while (nextCall_ <= now_) {
      const std::uint64_t missingBefore = audio_.UnderrunFrames();
      audio_.Play(chunk, nextCall_);
      const auto missing = static_cast<std::size_t>(audio_.UnderrunFrames() - missingBefore);
      taken.insert(taken.end(), chunk.begin(), chunk.end() - static_cast<std::ptrdiff_t>(missing));
      nextCall_ += audio_.ChunkNs();
    }
  }
  std::vector<StereoFrame> taken;

 private:
  AudioOutput& audio_;
  TimeNs now_ = 0;
  TimeNs nextCall_ = 0;
};

// The program: the timer interrupts at about 11 kHz and each interrupt writes the next byte of a
// sequence that does not repeat for 256 steps to the DAC on LPT1, for 6.5 s. In a real-time
// run the host holds the machine up for a while at 0.6 s of machine time (the program's start)
// and again at 6 s.
FakeHost* host = nullptr;
TimeNs startHoldUp = 0;
TimeNs laterHoldUp = 0;
std::uint8_t step = 0;

void NextStep() {
  step = static_cast<std::uint8_t>(step * 5 + 3);
  pc::Out(0x378, step);
  pc::Out(0x20, 0x20);
}

void SteppingDac() {
  step = 0;
  pc::dos::SetVector(8, pc::HandlerAddress(NextStep));
  pc::Out(0x43, 0x36);
  pc::Out(0x40, 108);
  pc::Out(0x40, 0);
  pc::Machine& machine = pc::CurrentMachine();
  int heldUp = 0;
  while (machine.clock().Now() < 6500 * kNsPerMillisecond) {
    const TimeNs now = machine.clock().Now();
    if (host != nullptr && heldUp == 0 && now >= 600 * kNsPerMillisecond) {
      host->Advance(startHoldUp);
      ++heldUp;
    }
    if (host != nullptr && heldUp == 1 && now >= 6000 * kNsPerMillisecond) {
      host->Advance(laterHoldUp);
      ++heldUp;
    }
    pc::Halt();
  }
}

void Collect(std::vector<StereoFrame>& into, std::span<const std::int16_t> interleaved) {
  for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    into.push_back(StereoFrame{interleaved[i], interleaved[i + 1]});
  }
}

std::vector<StereoFrame> Offline() {
  pc::Machine machine;
  std::vector<StereoFrame> frames;
  machine.outputMix().SetSink(
      [&frames](std::span<const std::int16_t> interleaved) { Collect(frames, interleaved); });
  host = nullptr;
  machine.Run(SteppingDac);
  machine.outputMix().RenderUpTo(machine.clock().Now());
  machine.outputMix().Flush();
  return frames;
}

TEST(LateMachine, IsCaughtUpAndPlaysOnWithTheOfflineSamples) {
  const std::vector<StereoFrame> offline = Offline();
  ASSERT_GT(offline.size(), 300'000u);
  struct Case {
    TimeNs atStart;
    TimeNs later;
    std::uint64_t dropOuts;
  };
  // Within the sound handed over (at the start a quarter of a second, later what a host that
  // has woken the machine in time needs): no gap. Far longer: one.
  for (const Case& c : {Case{150 * kNsPerMillisecond, 12 * kNsPerMillisecond, 0},
                        Case{0, 300 * kNsPerMillisecond, 1}}) {
    SCOPED_TRACE(std::to_string(c.atStart) + " " + std::to_string(c.later));
    auto audio = AudioOutput::Unplugged(AudioOutput::kRateHz, kDeviceFrames, 0);
    FakeHost fake(*audio);
    pc::Machine machine;
    RealtimePacer::Hooks hooks;
    hooks.renderSound = [&machine](TimeNs upTo) {
      machine.outputMix().RenderUpTo(upTo);
      machine.outputMix().Flush();
    };
    RealtimePacer pacer(fake, audio.get(), hooks);
    machine.outputMix().SetSink(
        [&audio](std::span<const std::int16_t> frames) { audio->Write(frames); });
    machine.SetPacer(&pacer);
    host = &fake;
    startHoldUp = c.atStart;
    laterHoldUp = c.later;
    machine.Run(SteppingDac);
    host = nullptr;
    machine.outputMix().RenderUpTo(machine.clock().Now());
    machine.outputMix().Flush();
    // (Where the sound ends is no drop-out.)
    EXPECT_EQ(audio->dropOuts().Count(), c.dropOuts);
    fake.Advance(500 * kNsPerMillisecond);  // what is left plays out

    // Every sample the machine made was heard once, in order: the offline ones.
    ASSERT_GE(fake.taken.size(), offline.size() - kDeviceFrames);
    const std::size_t compared = std::min(fake.taken.size(), offline.size());
    const auto differ =
        std::mismatch(offline.begin(), offline.begin() + compared, fake.taken.begin());
    EXPECT_EQ(differ.first - offline.begin(), static_cast<std::ptrdiff_t>(compared))
        << "the first sample that differs";
  }
}

}  // namespace
}  // namespace host
