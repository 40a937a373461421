#include "host/audio/realtime_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace host {
namespace {

using pc::kNsPerMillisecond;
using pc::kNsPerSecond;
using pc::TimeNs;

constexpr int kRate = 48'000;
// The hand-over the window asks SDL for at the default latency.
const std::uint64_t kChunkFrames = AudioOutput::HandOverFrames(RealtimePacer::kDefaultLatencyNs);

TimeNs FramesNs(std::uint64_t frames) {
  return static_cast<TimeNs>(frames * kNsPerSecond / kRate);
}

// An audio device on a fake host clock: it takes a chunk every chunk's time, from what the
// machine has handed over, and plays silence for what is missing.
class FakeDevice final : public PlaybackClock {
 public:
  explicit FakeDevice(std::uint64_t chunkFrames = kChunkFrames) : chunkFrames(chunkFrames) {}
  std::uint64_t chunkFrames;
  std::uint64_t rendered = 0;  // frames handed over
  std::uint64_t consumed = 0;
  std::uint64_t lastChunk = 0;
  TimeNs lastCall = 0;
  TimeNs nextCall = 0;
  std::uint64_t missing = 0;      // frames of silence played for want of sound
  bool stopped = false;           // the device no longer calls back
  std::uint64_t startFrames = 0;  // it takes nothing until this much waits
  bool started = false;
  void StartAfter(TimeNs buffered) override {
    startFrames = static_cast<std::uint64_t>(buffered) * kRate / kNsPerSecond;
  }

  void AdvanceTo(TimeNs host) {
    while (!stopped && nextCall <= host) {
      started = started || rendered - consumed >= startFrames;
      lastChunk = started ? std::min(chunkFrames, rendered - consumed) : 0;
      missing += chunkFrames - lastChunk;
      consumed += lastChunk;
      lastCall = nextCall;
      nextCall += FramesNs(chunkFrames);
    }
  }
  TimeNs PlayedUpTo(TimeNs hostNow) override {
    if (stopped && hostNow - lastCall > 500 * kNsPerMillisecond) return -1;
    return PlayedPosition(consumed, lastChunk, lastCall, hostNow);
  }
  TimeNs ChunkNs() const override { return FramesNs(chunkFrames); }
};

class FakeHost final : public HostWaiter {
 public:
  explicit FakeHost(FakeDevice* device) : device_(device) {}
  TimeNs now = 0;
  TimeNs inputAt = pc::kNever;  // host time at which a key comes
  std::vector<TimeNs> sleeps;
  // How late the host wakes the machine from the sleep that is about to end (given its count).
  std::function<TimeNs(std::size_t sleep)> lateness;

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
    Advance(std::max<TimeNs>(0, until - now) + (lateness ? lateness(sleeps.size()) : 0));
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

// Runs a machine with an event every `spacing` on the pacer until host time `until`; what the
// machine does at an event takes the host `work`. Answers the machine's time.
TimeNs RunMachine(RealtimePacer& pacer, FakeHost& host, TimeNs now, TimeNs spacing, TimeNs until,
                  TimeNs work = 200'000) {
  TimeNs next = (now / spacing + 1) * spacing;
  while (host.now < until) {
    // A wait may end early with nothing due, to hand the sound so far to the device.
    now = pacer.WaitUntil(now, next);
    if (now == next) next += spacing;
    host.Advance(work);
  }
  return now;
}

// Events at different spacings (a fast timer, the frame rate, an idle machine's BIOS tick):
// the sound never runs dry after the start, the machine is never further ahead of what is
// heard than the lead, a key is heard within the default latency, and over ten seconds virtual
// time keeps to the device's time.
TEST(RealtimePacer, VirtualTimeIsSlavedToTheAudioDevice) {
  for (const TimeNs spacing : {TimeNs{1'000'000}, TimeNs{16'666'667}, TimeNs{54'925'000}}) {
    SCOPED_TRACE(spacing);
    FakeDevice device;
    FakeHost host(&device);
    Recorder recorder;
    RealtimePacer pacer(host, &device, recorder.Hooks(&device));
    EXPECT_TRUE(pacer.SlavedToAudio());
    EXPECT_LE(pacer.AskedLead() + device.ChunkNs(), 40 * kNsPerMillisecond) << "key to sound";
    TimeNs now = 0;
    TimeNs next = spacing;
    std::uint64_t missingAfterStart = 0;
    TimeNs virtualAt5s = 0;
    TimeNs hostAt5s = 0;
    while (host.now < 10 * kNsPerSecond) {
      // (The start's longer lead shrinks meanwhile, a little at a time.)
      const TimeNs lead = pacer.Lead();
      now = pacer.WaitUntil(now, next);
      ASSERT_LE(now, next);
      if (now == next) next += spacing;
      host.Advance(200'000);
      ASSERT_LE(now - device.PlayedUpTo(host.now), lead + kNsPerMillisecond);
      if (host.now < 100 * kNsPerMillisecond) missingAfterStart = device.missing;
      if (host.now < 5 * kNsPerSecond) {
        virtualAt5s = now;
        hostAt5s = host.now;
      }
    }
    EXPECT_EQ(device.missing, missingAfterStart) << "the sound ran dry";
    EXPECT_EQ(pacer.Lead(), pacer.AskedLead()) << "a host that wakes the machine in time";
    EXPECT_NEAR(static_cast<double>(now - virtualAt5s), static_cast<double>(host.now - hostAt5s),
                static_cast<double>(pacer.Lead() + spacing));
    EXPECT_TRUE(recorder.warnings.empty());
  }
}

// The program's start keeps the machine busy (the panel drawn, a song loaded and scanned): the
// device waits until the machine has filled the start's longer lead, and a machine held up for
// 150 ms in its first second does not let the sound run dry. Once that lateness has faded the
// lead is the one asked for.
TEST(RealtimePacer, TheStartHasALongerLead) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  EXPECT_NEAR(static_cast<double>(pacer.Lead()), static_cast<double>(pacer.LongestLead()), 1e3);
  TimeNs now = RunMachine(pacer, host, 0, 1'000'000, 500 * kNsPerMillisecond);
  ASSERT_TRUE(device.started);
  const std::uint64_t missingBeforeStart = device.missing;
  host.Advance(150 * kNsPerMillisecond);
  // (The hold-up itself counts as lateness seen, which holds for a while and then fades.)
  now = RunMachine(pacer, host, now, 1'000'000, 40 * kNsPerSecond);
  EXPECT_EQ(device.missing, missingBeforeStart) << "the sound ran dry";
  EXPECT_EQ(pacer.Lead(), pacer.AskedLead()) << "the lateness faded";
}

// A timer-fed device's machine (an event every 22.6 µs) held back by the device, on a host that
// wakes it in time: it sleeps until the sound it handed over has run down to what the host
// needs, not at every event (nor at every frame of the window's, which shows each frame when
// it is heard), and the sound never runs dry.
TEST(RealtimePacer, ABusyMachineSleepsSeldom) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  constexpr TimeNs kEvent = 22'629;
  TimeNs now = RunMachine(pacer, host, 0, kEvent, 5 * kNsPerSecond, 1'000);
  const std::uint64_t missingAfterStart = device.missing;
  const std::size_t sleepsAfterStart = host.sleeps.size();
  RunMachine(pacer, host, now, kEvent, 7 * kNsPerSecond, 1'000);
  EXPECT_EQ(device.missing, missingAfterStart) << "the sound ran dry";
  const std::size_t sleeps = host.sleeps.size() - sleepsAfterStart;
  EXPECT_GE(sleeps, 40u) << "two seconds, the lead asked for less what the host needs";
  EXPECT_LE(sleeps, 140u) << "two seconds in runs of about 15 ms";
}

TEST(RealtimePacer, HostInputEndsTheWaitAtTheTimeItCame) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  // Past the start's longer lead.
  TimeNs now = 0;
  while (host.now < 5 * kNsPerSecond) now = pacer.WaitUntil(now, now + 10 * kNsPerMillisecond);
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
  EXPECT_LE(heardAfter, 40 * kNsPerMillisecond);
  EXPECT_EQ(host.now, keyAt) << "woken at once";
}

// A latency asked for: the device's hand-overs and the lead fit in it, and the sound does not
// run dry on a host that wakes the machine in time.
TEST(RealtimePacer, TheLatencyAskedForIsKept) {
  for (const TimeNs latency :
       {10 * kNsPerMillisecond, 15 * kNsPerMillisecond, 100 * kNsPerMillisecond}) {
    SCOPED_TRACE(latency);
    FakeDevice device(static_cast<std::uint64_t>(AudioOutput::HandOverFrames(latency)));
    FakeHost host(&device);
    Recorder recorder;
    RealtimePacer pacer(host, &device, recorder.Hooks(&device), latency);
    TimeNs now = RunMachine(pacer, host, 0, 1'000'000, kNsPerSecond);
    const std::uint64_t missingAfterStart = device.missing;
    RunMachine(pacer, host, now, 1'000'000, 6 * kNsPerSecond);
    EXPECT_EQ(device.missing, missingAfterStart) << "the sound ran dry";
    EXPECT_LE(pacer.Lead() + device.ChunkNs(), latency);
    EXPECT_GE(pacer.Lead() + device.ChunkNs(), latency - kNsPerMillisecond);
  }
}

// A host that wakes the machine later and later (up to 60 ms, every tenth sleep): the lead
// grows with the lateness seen, before the sound runs dry, never past its bound; once the host
// wakes it in time again, the lead comes back to what was asked.
TEST(RealtimePacer, LateWakeUpsLengthenTheLeadBeforeTheSoundRunsDry) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  TimeNs now = RunMachine(pacer, host, 0, 1'000'000, 5 * kNsPerSecond);
  const std::uint64_t missingAfterStart = device.missing;
  const TimeNs asked = pacer.AskedLead();
  EXPECT_EQ(pacer.Lead(), asked) << "past the start";
  const TimeNs rampStart = host.now;
  constexpr TimeNs kRamp = 20 * kNsPerSecond;
  constexpr TimeNs kWorst = 60 * kNsPerMillisecond;
  host.lateness = [&](std::size_t sleep) -> TimeNs {
    if (sleep % 10 != 0) return 0;
    return std::min(kWorst, (host.now - rampStart) * kWorst / kRamp);
  };
  TimeNs longest = 0;
  while (host.now < rampStart + kRamp + 5 * kNsPerSecond) {
    now = RunMachine(pacer, host, now, 1'000'000, host.now + 100 * kNsPerMillisecond);
    longest = std::max(longest, pacer.Lead());
  }
  EXPECT_EQ(device.missing, missingAfterStart) << "the sound ran dry";
  EXPECT_GT(longest, asked + kWorst / 2);
  EXPECT_LE(longest, pacer.LongestLead());
  host.lateness = nullptr;
  now = RunMachine(pacer, host, now, 1'000'000, host.now + 30 * kNsPerSecond);
  EXPECT_EQ(pacer.Lead(), asked) << "the lead came back";
  EXPECT_EQ(device.missing, missingAfterStart);
}

// A host that holds the machine up for a whole second: the sound runs dry once, the machine
// catches up, the lead stays within its bound and the sound does not run dry again.
TEST(RealtimePacer, AMachineHeldUpForLongCatchesUpWithOneGap) {
  FakeDevice device;
  FakeHost host(&device);
  Recorder recorder;
  RealtimePacer pacer(host, &device, recorder.Hooks(&device));
  TimeNs now = RunMachine(pacer, host, 0, 1'000'000, 5 * kNsPerSecond);
  const std::uint64_t missingAfterStart = device.missing;
  host.Advance(kNsPerSecond);
  const std::uint64_t missingInGap = device.missing - missingAfterStart;
  EXPECT_GT(missingInGap, 0u);
  now = RunMachine(pacer, host, now, 1'000'000, host.now + 10 * kNsPerSecond);
  EXPECT_LE(device.missing - missingAfterStart, missingInGap + device.chunkFrames)
      << "a gap only where the machine was held up";
  EXPECT_LE(pacer.Lead(), pacer.LongestLead());
  EXPECT_LE(pacer.LongestLead(), 250 * kNsPerMillisecond);
  // Ahead of the sound again, by no more than the lead.
  EXPECT_GE(now - device.PlayedUpTo(host.now), device.ChunkNs());
  EXPECT_LE(now - device.PlayedUpTo(host.now), pacer.Lead() + kNsPerMillisecond);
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
