// A long run in offline time: one module looped for hours on one play device, checked as it
// goes. Every loop of the song must give the device exactly the values of the first full loop
// (the reference), in the same number of ticks and the same machine time; the BIOS tick count
// must follow the timer exactly (by the song's ticks while a timer-fed device plays) and
// return to the real-time clock's at the stop; the process's memory must stay where it was after
// the first minute. Prints a line every hour of machine time and a verdict; exit 1 on a fault.
//
//   ondascope_soak [--device NAME] [--rate HZ] [--hours H] MODULE

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "host/command_line/play_options.h"
#include "host/machine/machine_setup.h"
#include "host/media/sound_recording.h"

namespace {

constexpr std::int64_t kPitHz = 1'193'182;
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

// Kibibytes of the process's resident set: now, and the most it has been.
struct Memory {
  long residentKiB = 0;
  long peakKiB = 0;
};
Memory ReadMemory() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) memory.residentKiB = std::atol(line.c_str() + 6);
    if (line.starts_with("VmHWM:")) memory.peakKiB = std::atol(line.c_str() + 6);
  }
  return memory;
}

// The BIOS's count since power-on, from the timer's input clock: one every 65,536 of its counts.
std::int64_t BiosTicksAt(pc::TimeNs time) {
  const auto counts =
      static_cast<std::int64_t>(static_cast<__int128>(time) * kPitHz / pc::kNsPerSecond);
  return counts / 65536;
}

// FNV-1a over the values a tap gave during one tick of the song.
struct TickDigest {
  std::uint64_t hash = 14695981039346656037ull;
  std::int64_t frames = 0;
  void Add(std::span<const std::int16_t> frame) {
    for (const std::int16_t value : frame) {
      hash = (hash ^ static_cast<std::uint16_t>(value)) * 1099511628211ull;
    }
    ++frames;
  }
  bool operator==(const TickDigest&) const = default;
};

struct Loop {
  std::uint32_t firstTick = 0;
  pc::TimeNs start = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string device = "sb16stereo";
  std::optional<std::uint16_t> rate;
  double hours = 10;
  std::string module;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--device" && i + 1 < argc) {
      device = argv[++i];
    } else if (word == "--rate" && i + 1 < argc) {
      rate = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    } else if (word == "--hours" && i + 1 < argc) {
      hours = std::atof(argv[++i]);
    } else if (!word.starts_with("--") && module.empty()) {
      module = word;
    } else {
      std::cerr << "usage: ondascope_soak [--device NAME] [--rate HZ] [--hours H] MODULE\n";
      return 2;
    }
  }
  const auto playDevice = host::ParsePlayDevice(device);
  if (module.empty() || !playDevice) {
    std::cerr << "ondascope_soak: name a module and one of " << host::PlayDeviceNames() << '\n';
    return 2;
  }

  host::MachineSetup setup;
  setup.executable = "/proc/self/exe";
  setup.quiet = true;
  setup.fileArguments = {module};
  auto machine = host::MakeMachine(setup);
  pc::MachineBinding binding(*machine);
  StartWithoutPanel();
  settings.playDevice = *playDevice;
  if (rate) settings.mixingRate = *rate;
  settings.loopSong = 1;
  LoadModule(machine->dos().Arguments().front());
  if (loadError != load_error::kOk) {
    std::cerr << "ondascope_soak: " << module << ": load error " << int{loadError} << '\n';
    return 1;
  }
  ScanSong();

  // The speakers are rendered as a run would render them, and thrown away.
  std::string error;
  auto speakers = host::MixRecording::Start(*machine, {}, error);

  const pc::TimeNs start = machine->clock().Now();
  const std::uint32_t startBiosTicks = machine->bios().Ticks();
  const std::int64_t startBiosCount = BiosTicksAt(start);
  const auto end = start + static_cast<pc::TimeNs>(hours * 3600 * pc::kNsPerSecond);
  StartPlayback();
  const std::uint16_t startRate = settings.mixingRate;
  const std::int64_t startAccumulator = playback.biosTickAccumulator;
  // The device's own values: the card's DAC, or the left DAC or port of the timer-fed devices;
  // the comparison starts with the first loop, long after this.
  pc::SoundTap* tap = machine->outputMix().FindTap(playback.cardDevice ? "sb" : "lpt1");
  for (const std::string_view own : {"speaker", "stereoinone"}) {
    if (device == own) tap = machine->outputMix().FindTap(own);
  }
  if (device == "adlib") tap = machine->outputMix().FindTap("fm");
  if (tap == nullptr) {
    std::cerr << "ondascope_soak: no tap for " << device << '\n';
    return 1;
  }
  TickDigest current;
  tap->SetSink([&current](pc::TimeNs, std::span<const std::int16_t> frame) { current.Add(frame); });

  std::vector<TickDigest> reference;  // the first full loop, tick by tick
  std::optional<Loop> referenceLoop;
  std::optional<Loop> loop;
  pc::TimeNs referenceLength = 0;
  std::int64_t loops = 0, badTicks = 0, badLoopLengths = 0, badBiosTicks = 0;
  pc::TimeNs worstLengthDifference = 0;
  std::optional<Memory> firstMinute;
  Memory peak;
  pc::TimeNs nextReport = start + 3600 * pc::kNsPerSecond;
  std::uint8_t credit = playback.tickCredit;
  std::int64_t songTicks = 0;
  std::uint8_t lastOrder = sequencer.orderPosition;
  std::uint32_t ticksInLoop = 0;

  // The BIOS's count since the start against the timer's; a miss is counted.
  const auto biosCheck = [&](pc::TimeNs now) {
    const std::uint32_t biosTicks = machine->bios().Ticks();
    const std::int64_t counted =
        (static_cast<std::int64_t>(biosTicks) - startBiosTicks + kTicksPerDay) % kTicksPerDay;
    // A card leaves the timer alone; with a timer-fed device the program passes on 23,863
    // 65,536ths of a BIOS tick every tick of its song, so the clock runs by the song's ticks.
    const std::int64_t expected = playback.cardDevice
                                      ? BiosTicksAt(now) - startBiosCount
                                      : (startAccumulator + songTicks * 23'863) / 65'536;
    if (counted != expected % kTicksPerDay) ++badBiosTicks;
    return std::pair{counted, expected};
  };
  const auto hostStart = std::chrono::steady_clock::now();
  while (machine->clock().Now() < end && sequencer.songEnded == 0) {
    machine->Halt();
    speakers->Pump();
    // Without a panel nothing takes the tick credit: it counts the ticks, four at a time.
    const auto newTicks = static_cast<std::uint8_t>(playback.tickCredit - credit) / 4;
    if (newTicks == 0) continue;
    credit = playback.tickCredit;
    songTicks += newTicks;
    const pc::TimeNs now = machine->clock().Now();
    // The tick's values are in; a jump back in the order list starts a loop.
    if (loop && referenceLoop) {
      if (ticksInLoop < reference.size() && !(reference[ticksInLoop] == current)) ++badTicks;
    } else if (loop) {
      reference.push_back(current);
    }
    ++ticksInLoop;
    current = TickDigest{};
    if (sequencer.orderPosition < lastOrder) {
      if (loop) {
        const pc::TimeNs length = now - loop->start;
        if (!referenceLoop) {
          referenceLoop = loop;
          referenceLength = length;
        } else {
          ++loops;
          if (ticksInLoop != reference.size()) ++badLoopLengths;
          worstLengthDifference =
              std::max(worstLengthDifference, std::abs(length - referenceLength));
        }
      }
      loop = Loop{sequencer.tickCount, now};
      ticksInLoop = 0;
    }
    lastOrder = sequencer.orderPosition;

    if (!firstMinute && now - start >= 60 * pc::kNsPerSecond) firstMinute = ReadMemory();
    if (now >= nextReport) {
      nextReport += 3600 * pc::kNsPerSecond;
      const auto [counted, expected] = biosCheck(now);
      peak = ReadMemory();
      std::printf(
          "%5.1f h: %lld loops checked, %lld ticks differ; BIOS ticks %lld (expected "
          "%lld); RSS %ld KiB, peak %ld KiB; %.0f s on the host\n",
          static_cast<double>(now - start) / 3.6e12, static_cast<long long>(loops),
          static_cast<long long>(badTicks), static_cast<long long>(counted),
          static_cast<long long>(expected), peak.residentKiB, peak.peakKiB,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count());
      std::fflush(stdout);
    }
  }
  const double hostSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();
  const auto [biosCounted, biosExpected] = biosCheck(machine->clock().Now());
  StopPlayback();
  // Stopping sets the time of day back to the real-time clock's, which keeps machine time; it
  // drops the hundredths, up to 19 BIOS ticks.
  const std::int64_t afterStop =
      (static_cast<std::int64_t>(machine->bios().Ticks()) - startBiosTicks + kTicksPerDay) %
      kTicksPerDay;
  const std::int64_t byTheClock = BiosTicksAt(machine->clock().Now()) - startBiosCount;
  const bool resynced = afterStop <= byTheClock && afterStop >= byTheClock - 19;
  speakers->Finish(error);
  FreeModule();
  peak = ReadMemory();
  const long growthKiB = firstMinute ? peak.peakKiB - firstMinute->peakKiB : 0;
  const bool rateKept = settings.mixingRate == startRate;
  std::printf(
      "%s at %u Hz, %.2f h of machine time in %.0f s on the host (%.0fx real time)\n"
      "loop: %zu ticks, %.6f s; %lld loops checked against it, %lld ticks differ, %lld loops "
      "of another length, lengths within %lld ns\n"
      "BIOS ticks %lld (expected %lld), off at %lld of the hourly and final checks; mixing rate "
      "%s; after the stop %lld BIOS ticks by the real-time clock's %lld\n"
      "peak RSS %ld KiB after the first minute, %ld KiB at the end (%+ld KiB)\n",
      device.c_str(), startRate, static_cast<double>(machine->clock().Now() - start) / 3.6e12,
      hostSeconds, static_cast<double>(machine->clock().Now() - start) / 1e9 / hostSeconds,
      reference.size(), static_cast<double>(referenceLength) / 1e9, static_cast<long long>(loops),
      static_cast<long long>(badTicks), static_cast<long long>(badLoopLengths),
      static_cast<long long>(worstLengthDifference), static_cast<long long>(biosCounted),
      static_cast<long long>(biosExpected), static_cast<long long>(badBiosTicks),
      rateKept ? "kept" : "fell", static_cast<long long>(afterStop),
      static_cast<long long>(byTheClock), firstMinute ? firstMinute->peakKiB : 0L, peak.peakKiB,
      growthKiB);
  const bool good = loops > 0 && badTicks == 0 && badLoopLengths == 0 && badBiosTicks == 0 &&
                    growthKiB <= 1024 && rateKept && resynced && sequencer.songEnded == 0;
  std::printf("%s\n", good ? "soak: clean" : "soak: FAULT");
  return good ? 0 : 1;
}
