#include "host/realtime_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace host {
namespace {

using pc::kNsPerMillisecond;
using pc::kNsPerSecond;
using pc::TimeNs;

constexpr int kRate = 48'000;
constexpr std::uint64_t kChunkFrames = 256;  // the hand-over the window asks SDL for

TimeNs FramesNs(std::uint64_t frames) {
  return static_cast<TimeNs>(frames * kNsPerSecond / kRate);
}

// An audio device on a fake host clock: it takes a chunk every chunk's time, from what the
// machine has handed over, and plays silence for what is missing.
class FakeDevice final : public PlaybackClock {
 public:
  std::uint64_t rendered = 0;  // frames handed over
  std::uint64_t consumed = 0;
  std::uint64_t lastChunk = 0;
  TimeNs lastCall = 0;
  TimeNs nextCall = 0;
  std::uint64_t missing = 0;  // frames of silence played for want of sound
  bool stopped = false;       // the device no longer calls back
  std::uint64_t MissedFrames() const override { return missing; }

  void AdvanceTo(TimeNs host) {
    while (!stopped && nextCall <= host) {
      lastChunk = std::min(kChunkFrames, rendered - consumed);
      missing += kChunkFrames - lastChunk;
      consumed += lastChunk;
      lastCall = nextCall;
      nextCall += FramesNs(kChunkFrames);
    }
  }
  TimeNs PlayedUpTo(TimeNs hostNow) override {
    if (stopped && hostNow - lastCall > 500 * kNsPerMillisecond) return -1;
    return PlayedPosition(consumed, lastChunk, lastCall, hostNow);
  }
  TimeNs ChunkNs() const override { return FramesNs(kChunkFrames); }
};

class FakeHost final : public HostWaiter {
 public:
  explicit FakeHost(FakeDevice* device) : device_(device) {}
  TimeNs now = 0;
  TimeNs inputAt = pc::kNever;  // host time at which a key comes
  std::vector<TimeNs> sleeps;

  void Advance(TimeNs by) {
    now += by;
    if (device_ != nullptr) device_->AdvanceTo(now);
  }
  TimeNs Now() override { return now; }
  bool Sleep(TimeNs until) override {
    sleeps.push_back(until - now);
    if (inputAt >= now && inputAt <= until) {
      Advance(inputAt - now);
      inputAt = pc::kNever;
      return true;
    }
    Advance(std::max<TimeNs>(0, until - now));
    return false;
  }

 private:
  FakeDevice* device_;
};

struct Recorder {
  std::vector<TimeNs> inputs;
  std::vector<std::string> warnings;
  RealtimePacer::Hooks Hooks(FakeDevice* device) {
    RealtimePacer::Hooks hooks;
    hooks.renderSound = [device](TimeNs upTo) {
      if (device != nullptr)
        device->rendered = static_cast<std::uint64_t>(upTo) * kRate / kNsPerSecond;
    };
    hooks.inputArrived = [this](TimeNs at) { inputs.push_back(at); };
    hooks.warn = [this](std::string_view text) { warnings.emplace_back(text); };
    return hooks;
  }
};

// Events at different spacings (a fast timer, the frame rate, an idle machine's BIOS tick):
// the sound never runs dry after the start, the machine is never further ahead of what is
// heard than the lead, and over ten seconds virtual time keeps to the device's time.
TEST(RealtimePacer, VirtualTimeIsSlavedToTheAudioDevice) {
  for (const TimeNs spacing : {TimeNs{1'000'000}, TimeNs{16'666'667}, TimeNs{54'925'000}}) {
    SCOPED_TRACE(spacing);
    FakeDevice device;
    FakeHost host(&device);
    Recorder recorder;
    RealtimePacer pacer(host, &device, recorder.Hooks(&device));
    EXPECT_TRUE(pacer.SlavedToAudio());
    EXPECT_LE(pacer.Lead() + device.ChunkNs(), 20 * kNsPerMillisecond) << "key to sound";
    TimeNs now = 0;
    TimeNs next = spacing;
    std::uint64_t missingAfterStart = 0;
    while (host.now < 10 * kNsPerSecond) {
      // A wait may end early with nothing due, to hand the sound so far to the device.
      now = pacer.WaitUntil(now, next);
      ASSERT_LE(now, next);
      if (now == next) next += spacing;
      // What the machine does at an event takes the host a little time.
      host.Advance(200'000);
      ASSERT_LE(now - device.PlayedUpTo(host.now), pacer.Lead() + kNsPerMillisecond);
      if (host.now < 100 * kNsPerMillisecond) missingAfterStart = device.missing;
    }
    EXPECT_EQ(device.missing, missingAfterStart) << "the sound ran dry";
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(host.now),
                static_cast<double>(pacer.Lead() + spacing));
    EXPECT_TRUE(recorder.warnings.empty());
  }
}

// A timer-fed device's machine (an event every 22.6 µs) held back by the device: it sleeps in
// batches of a few milliseconds (within a lead of under 20 ms the window's 60 Hz frames are too
// far apart to wait for), not at every event, and the sound still never runs dry.
TEST(RealtimePacer, ABusyMachineWakesOnceAFrame) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  constexpr TimeNs kEvent = 22'629;
  constexpr TimeNs kFrame = 16'666'667;
  TimeNs now = 0;
  TimeNs frame = kFrame;
  pacer.WakeForFrame(frame);
  std::uint64_t missingAfterStart = 0;
  std::size_t sleepsAfterStart = 0;
  while (host.now < 3 * kNsPerSecond) {
    now = pacer.WaitUntil(now, std::min(now + kEvent, frame));
    if (now == frame) {
      frame += kFrame;
      pacer.WakeForFrame(frame);
    }
    host.Advance(1'000);
    if (host.now < kNsPerSecond) {
      missingAfterStart = device.missing;
      sleepsAfterStart = host.sleeps.size();
    }
  }
  EXPECT_EQ(device.missing, missingAfterStart) << "the sound ran dry";
  const std::size_t sleeps = host.sleeps.size() - sleepsAfterStart;
  EXPECT_GE(sleeps, 120u) << "two seconds of frames";
  EXPECT_LE(sleeps, 500u) << "two seconds in batches of 4 ms or more";
}

TEST(RealtimePacer, HostInputEndsTheWaitAtTheTimeItCame) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  TimeNs now = 0;
  while (host.now < kNsPerSecond) now = pacer.WaitUntil(now, now + 10 * kNsPerMillisecond);
  // The machine waits for an event a second away; a key comes 30 ms later.
  const TimeNs keyAt = host.now + 30 * kNsPerMillisecond;
  host.inputAt = keyAt;
  const TimeNs before = now;
  TimeNs resumed = now;
  while (recorder.inputs.empty() && resumed < before + kNsPerSecond) {
    resumed = pacer.WaitUntil(resumed, before + kNsPerSecond);
  }
  ASSERT_EQ(recorder.inputs.size(), 1u);
  EXPECT_EQ(recorder.inputs[0], resumed);
  EXPECT_GT(resumed, before);
  EXPECT_LT(resumed, before + kNsPerSecond);
  // What the program does in answer is heard after the lead and the device's hand-over.
  const TimeNs heardAfter = resumed - device.PlayedUpTo(host.now) + device.ChunkNs();
  EXPECT_NEAR(static_cast<double>(heardAfter - device.ChunkNs()), static_cast<double>(pacer.Lead()),
              1e6);
  EXPECT_LE(heardAfter, 20 * kNsPerMillisecond);
  EXPECT_EQ(host.now, keyAt) << "woken at once";
}

// A host that wakes the machine late now and then (9 ms at every 40th sleep) lets the sound run
// dry with the shortest lead: each time the lead grows by a hand-over, until it no longer does.
TEST(RealtimePacer, SoundRunningDryLengthensTheLead) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  const TimeNs first = pacer.Lead();
  TimeNs now = 0;
  std::uint64_t missingAt8s = 0;
  std::size_t sleepsSeen = 0;
  while (host.now < 12 * kNsPerSecond) {
    now = pacer.WaitUntil(now, now + kNsPerMillisecond);
    if (host.sleeps.size() != sleepsSeen) {
      sleepsSeen = host.sleeps.size();
      if (sleepsSeen % 40 == 0) host.Advance(9 * kNsPerMillisecond);
    }
    host.Advance(100'000);
    if (host.now < 8 * kNsPerSecond) missingAt8s = device.missing;
  }
  EXPECT_GT(pacer.Lead(), first);
  EXPECT_LE(pacer.Lead(), first + 3 * device.ChunkNs());
  EXPECT_EQ(device.missing, missingAt8s) << "dry again after the lead had grown";
}

TEST(RealtimePacer, LostDeviceHandsOverToTheHostClock) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  TimeNs now = 0;
  while (host.now < kNsPerSecond) now = pacer.WaitUntil(now, now + 5 * kNsPerMillisecond);
  device.stopped = true;
  const TimeNs stoppedAt = host.now;
  while (host.now < stoppedAt + 2 * kNsPerSecond)
    now = pacer.WaitUntil(now, now + 5 * kNsPerMillisecond);
  ASSERT_EQ(recorder.warnings.size(), 1u);
  EXPECT_NE(recorder.warnings[0].find("without sound"), std::string::npos);
  EXPECT_FALSE(pacer.SlavedToAudio());
  // The machine went on in real time: it did not stop, nor race.
  const TimeNs hostFrom = host.now;
  const TimeNs virtualFrom = now;
  while (host.now < hostFrom + kNsPerSecond)
    now = pacer.WaitUntil(now, now + 5 * kNsPerMillisecond);
  EXPECT_NEAR(static_cast<double>(now - virtualFrom), static_cast<double>(host.now - hostFrom),
              2e6);
}

TEST(RealtimePacer, WithoutAudioTheHostClockPacesAndALaggingMachineLetsTimeGo) {
  FakeHost host(nullptr);
  Recorder recorder;
  RealtimePacer pacer(host, nullptr, recorder.Hooks(nullptr));
  EXPECT_FALSE(pacer.SlavedToAudio());
  TimeNs now = pacer.WaitUntil(0, 20 * kNsPerMillisecond);
  EXPECT_EQ(now, 20 * kNsPerMillisecond);
  EXPECT_EQ(host.now, 20 * kNsPerMillisecond);
  // The host is held up for half a second: the machine does not rush to catch up.
  host.Advance(500 * kNsPerMillisecond);
  const TimeNs hostBefore = host.now;
  now = pacer.WaitUntil(now, now + 10 * kNsPerMillisecond);
  now = pacer.WaitUntil(now, now + 10 * kNsPerMillisecond);
  EXPECT_GE(host.now - hostBefore, 10 * kNsPerMillisecond);
  // Nor does one that ran ahead without waiting (a polling loop) go on before the host does.
  const TimeNs hostAt = host.now;
  pacer.Throttle(now + 40 * kNsPerMillisecond);
  EXPECT_NEAR(static_cast<double>(host.now - hostAt), 40e6, 1e6);
  EXPECT_TRUE(recorder.warnings.empty());
}

}  // namespace
}  // namespace host
