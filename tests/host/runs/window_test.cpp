// The real-time front end as a user meets it: no display, the audio device, and the window
// under a virtual X server (skipped where Xvfb is not installed).
#include "host/runs/window_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>

#include <SDL.h>

#include "foundation/settings.h"
#include "gfx/soft_cursor.h"
#include "host/audio/audio_output.h"
#include "host/built_in_program_file.h"
#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

// The window's tests that open SDL's video in this process hand it D-Bus, whose library keeps a
// buffer for the life of the process; LeakSanitizer (in the sanitizer build) is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace host {
namespace {

namespace fs = std::filesystem;
using pc::kNsPerMillisecond;
using pc::TimeNs;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Window, WithoutADisplayTheMessageNamesTheOfflineWays) {
  // x11 asked for by name but no server; and no window system at all, where SDL would fall
  // back on a driver that shows nothing.
  for (const char* video : {"SDL_VIDEODRIVER=x11", ""}) {
    const auto out = testing_support::RunOndascope(
        std::string("--version > /dev/null; env -u DISPLAY -u WAYLAND_DISPLAY ") + video +
            " SDL_AUDIODRIVER=dummy " + ONDASCOPE_BINARY + " " + ONDASCOPE_DEMO_SONG,
        true);
    EXPECT_EQ(out.exitCode, 1) << video;
    EXPECT_NE(out.text.find("no display"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("--render"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("--script"), std::string::npos) << out.text;
  }
}

// Sets environment variables for a scope.
class Environment {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = ::getenv(name);
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A program of a few lines: the PC speaker sounds a 1 kHz square wave (timer channel 2, port
// 61h) for half a second, then the machine stays quiet for a fifth of a second.
void Beep() {
  constexpr std::uint16_t kDivisor = 1193;  // 1,193,182 / 1193 ≈ 1000 Hz
  pc::Out(0x43, 0xB6);
  pc::Out(0x42, kDivisor & 0xFF);
  pc::Out(0x42, kDivisor >> 8);
  pc::Out(0x61, pc::In(0x61) | 0x03);
  pc::Machine& machine = pc::CurrentMachine();
  const TimeNs start = machine.clock().Now();
  while (machine.clock().Now() < start + 500 * kNsPerMillisecond) pc::Halt();
  pc::Out(0x61, pc::In(0x61) & 0xFC);
  while (machine.clock().Now() < start + 700 * kNsPerMillisecond) pc::Halt();
}

TEST(Window, SpeakerPlaysOnTheAudioDeviceInRealTime) {
  testing_support::TempDir dir;
  const fs::path raw = dir.path() / "audio.raw";
  Environment env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", raw.string());
  MachineSetup setup;
  setup.executable = ONDASCOPE_BINARY;
  setup.programFile = host::BuiltInProgramFile();
  setup.quiet = true;
  WindowRunOptions options;
  options.video = false;
  options.programMain = Beep;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunWindow(setup, options), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Paced by a device that plays in real time (SDL's disk driver sleeps a whole millisecond
  // count per block, so it runs a little fast).
  EXPECT_GT(seconds, 0.6);

  const std::string bytes = ReadText(raw);
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::int16_t sample;
    std::memcpy(&sample, bytes.data() + i, 2);
    left.push_back(sample);
  }
  // Rising edges of the square wave (steps, not the cone's slower ringing after them), each
  // counted once. Their spacing is the tone's pitch; their count its length, half a second and
  // up to the first event after it, however the host's scheduling spread the sound over the
  // device's blocks.
  std::vector<std::size_t> rises;
  for (std::size_t i = 4; i < left.size(); ++i) {
    const bool steep = left[i] - left[i - 4] > 10000;
    if (steep && (rises.empty() || i - rises.back() > 8)) rises.push_back(i);
  }
  EXPECT_GE(rises.size(), 500u);
  EXPECT_LE(rises.size(), 556u);
  std::map<std::size_t, int> spacings;
  for (std::size_t i = 1; i < rises.size(); ++i) ++spacings[rises[i] - rises[i - 1]];
  const auto most =
      std::max_element(spacings.begin(), spacings.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  ASSERT_NE(most, spacings.end());
  EXPECT_EQ(most->first, 48u) << "1000 Hz at 48 kHz";
}

TEST(Window, WithoutAnAudioDeviceThePlayGoesOnInRealTime) {
  Environment env;
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  MachineSetup setup;
  setup.executable = ONDASCOPE_BINARY;
  setup.programFile = host::BuiltInProgramFile();
  setup.quiet = true;
  WindowRunOptions options;
  options.video = false;
  options.programMain = Beep;
  testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  const int code = RunWindow(setup, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_NE(errors.find("no audio device"), std::string::npos) << errors;
  // The Beep's 0.7 s are waited for, not run through at offline speed; a busy host may only
  // make it later.
  EXPECT_GE(seconds, 0.55);
}

// --- Under a virtual X server ---

constexpr std::uint32_t kOutline[2] = {0xFF5555, 0xFF55FF};  // colours 12, 13
constexpr std::uint32_t kBody[2] = {0xFFFF55, 0xFFFFFF};     // colours 14, 15

// The arrow's pixels at a place of the window, each `scale` pixels wide and high.
bool ArrowAt(const testing_support::ScreenGrab& grab, int ax, int ay, int scale = 1) {
  if (ax < 0 || ay < 0 || ax + 16 * scale > grab.width || ay + 16 * scale > grab.height) {
    return false;
  }
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const int bit = 15 - column;
      const bool outline = ((kArrowShape.outline[row] >> bit) & 1) == 0;
      const bool body = ((kArrowShape.body[row] >> bit) & 1) != 0;
      if (!outline && !body) continue;
      const std::uint32_t* allowed = outline ? kOutline : kBody;
      const std::uint32_t got = grab.At(ax + column * scale, ay + row * scale);
      if (got != allowed[0] && got != allowed[1]) return false;
    }
  }
  return true;
}

// Polls the server until the arrow shows at a place of the window (or 10 s pass).
bool WaitForArrow(testing_support::XConnection& x, int ax, int ay,
                  testing_support::ScreenGrab& grab, int scale = 1) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (x.Grab(grab) && ArrowAt(grab, ax, ay, scale)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Polls the server until a grab of the window passes a test (or 10 s pass).
template <typename Test>
bool WaitForGrab(testing_support::XConnection& x, testing_support::ScreenGrab& grab, Test test) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (x.Grab(grab) && test(grab)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::uint32_t> RowsOf(const testing_support::ScreenGrab& grab, int first, int count) {
  const auto begin = grab.pixels.begin() + static_cast<std::ptrdiff_t>(first) * grab.width;
  return {begin, begin + static_cast<std::ptrdiff_t>(count) * grab.width};
}

TEST(Window, UnderXvfbShowsTheScreenFollowsThePointerAndPlays) {
  if (!testing_support::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::Xvfb server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  testing_support::XConnection x(server.name());
  ASSERT_TRUE(x.ok());

  // The program file beside a configuration file whose cursor colours are known.
  testing_support::TempDir dir;
  const fs::path binary = dir.path() / "ondascope";
  fs::copy_file(ONDASCOPE_BINARY, binary);
  std::string config(kConfigFileBytes, '\0');
  config[0] = static_cast<char>(std::strlen(kConfigHeader));
  std::memcpy(config.data() + 1, kConfigHeader, std::strlen(kConfigHeader));
  const std::uint8_t dac[4][3] = {{63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 4; ++i)
    std::memcpy(config.data() + kConfigPaletteOffset + 3 * (12 + i), dac[i], 3);
  std::ofstream(dir.path() / "ondascope.cfg", std::ios::binary) << config;

  std::ofstream(dir.path() / "lsan.txt") << "leak:libdbus-1.so\n";
  const fs::path raw = dir.path() / "audio.raw";
  testing_support::ChildProcess program(
      {binary.string(), ONDASCOPE_DEMO_SONG},
      {{"DISPLAY", server.name()},
       {"WAYLAND_DISPLAY", ""},
       {"SDL_VIDEODRIVER", "x11"},
       {"SDL_AUDIODRIVER", "disk"},
       {"SDL_DISKAUDIOFILE", raw.string()},
       // SDL's session-bus connection keeps a buffer until the process ends.
       {"LSAN_OPTIONS", "suppressions=" + (dir.path() / "lsan.txt").string()}},
      dir.path() / "out.txt");

  // A 640 × 480 window (the screen is too small for twice that).
  testing_support::ScreenGrab grab;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!x.Grab(grab) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(grab.width, 640) << ReadText(dir.path() / "out.txt");
  EXPECT_EQ(grab.height, 480);

  // The host pointer moves, the program's arrow follows.
  x.MovePointer(grab.x + 100, grab.y + 100);
  EXPECT_TRUE(WaitForArrow(x, 100, 100, grab));
  const testing_support::ScreenGrab top = grab;
  // Down into the bottom rows: the view follows by the pointer's movement, as far as it goes
  // (330 rows); there it can go no further, and the arrow comes back under the pointer.
  x.MovePointer(grab.x + 300, grab.y + 462);
  EXPECT_TRUE(WaitForArrow(x, 300, 462, grab));
  // Back up, the arrow stays under the pointer in the scrolled view.
  x.MovePointer(grab.x + 300, grab.y + 200);
  EXPECT_TRUE(WaitForArrow(x, 300, 200, grab));
  // The song's title label (colour 12 in this palette, the rest of the panel is black) came
  // into the view.
  EXPECT_NE(RowsOf(top, 160, 30), RowsOf(grab, 160, 30)) << "the view did not scroll";
  // A window a little larger than the picture shows it centred at the same size; twice the
  // size in both directions shows it twice as big (what lies beyond the screen is not read).
  x.MoveResize(0, 0, 700, 520);
  ASSERT_TRUE(WaitForGrab(x, grab, [](const auto& shot) { return shot.width == 700; }));
  x.MovePointer(grab.x + 330, grab.y + 220);
  EXPECT_TRUE(WaitForArrow(x, 330, 220, grab));
  x.MoveResize(0, 0, 1280, 960);
  testing_support::ScreenGrab big;
  ASSERT_TRUE(WaitForGrab(x, big, [](const auto& shot) { return shot.width > 700; }));
  x.MovePointer(big.x + 600, big.y + 400);
  ASSERT_TRUE(WaitForArrow(x, 600, 400, big, 2));
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      ASSERT_EQ(big.At(600 + column, 400 + row), grab.At(330 + column / 2, 220 + row / 2))
          << column << "," << row;
    }
  }

  // The device takes the sound in real time.
  const auto soundEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code error;
  while (fs::file_size(raw, error) < 48'000u * 4 / 2 &&
         std::chrono::steady_clock::now() < soundEnd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GE(fs::file_size(raw, error), 48'000u * 4 / 2) << "half a second of sound";

  // SDL turns TERM into a quit request, which is Esc for the program.
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  const std::string out = ReadText(dir.path() / "out.txt");
  EXPECT_NE(out.find("Thank you for using Ondascope"), std::string::npos) << out;
}

// A close while a message box waits: Esc answers the box, and the program, still running,
// hears Esc again and quits as at the panel. One close ends it.
TEST(Window, OneCloseQuitsEvenWithAMessageBoxOpen) {
  if (!testing_support::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::Xvfb server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  testing_support::XConnection x(server.name());
  ASSERT_TRUE(x.ok());
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "lsan.txt") << "leak:libdbus-1.so\n";
  // "Error: File not found." waits for its answer.
  testing_support::ChildProcess program(
      {ONDASCOPE_BINARY, (dir.path() / "nosuch.mod").string()},
      {{"DISPLAY", server.name()},
       {"WAYLAND_DISPLAY", ""},
       {"SDL_VIDEODRIVER", "x11"},
       {"SDL_AUDIODRIVER", "dummy"},
       {"LSAN_OPTIONS", "suppressions=" + (dir.path() / "lsan.txt").string()}},
      dir.path() / "out.txt");
  testing_support::ScreenGrab grab;
  ASSERT_TRUE(WaitForGrab(x, grab, [](const auto& shot) { return shot.height >= 480; }))
      << ReadText(dir.path() / "out.txt");
  // The panel fades in, then the box comes up (about a second of machine time).
  std::this_thread::sleep_for(std::chrono::seconds(2));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << ReadText(dir.path() / "out.txt");
  const std::string out = ReadText(dir.path() / "out.txt");
  EXPECT_NE(out.find("Thank you for using Ondascope"), std::string::npos) << out;
  EXPECT_EQ(out.find("closed before the program ended"), std::string::npos) << out;
}

// Files dropped on the window together reach the program as one drop of their DOS paths, at a
// service call, as the window's SDL events bring them.
std::vector<fs::path> dropSent;
std::vector<std::string> dropSeen;

void DropAndWait() {
  SDL_Event event{};
  event.type = SDL_DROPBEGIN;
  SDL_PushEvent(&event);
  for (const fs::path& path : dropSent) {
    event = SDL_Event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&event);
  }
  event = SDL_Event{};
  event.type = SDL_DROPCOMPLETE;
  SDL_PushEvent(&event);
  pc::Machine& machine = pc::CurrentMachine();
  const TimeNs start = machine.clock().Now();
  while (dropSeen.empty() && machine.clock().Now() < start + 2000 * kNsPerMillisecond) {
    pc::Halt();
    dropSeen = pc::dos::TakeDroppedFiles();
  }
}

TEST(Window, FilesDroppedOnItReachTheProgramAsOneDrop) {
  if (!testing_support::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::Xvfb xvfb;
  ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
  testing_support::TempDir dir;
  dropSent = {dir.path() / "one.mod", dir.path() / "Second Song.mod"};
  for (const fs::path& path : dropSent) std::ofstream(path) << "x";
  dropSeen.clear();
  Environment env;
  env.Set("DISPLAY", xvfb.name());
  env.Set("SDL_VIDEODRIVER", "x11");
  env.Set("SDL_AUDIODRIVER", "dummy");
  MachineSetup setup;
  setup.executable = ONDASCOPE_BINARY;
  setup.programFile = host::BuiltInProgramFile();
  setup.quiet = true;
  WindowRunOptions options;
  options.programMain = DropAndWait;
  ASSERT_EQ(RunWindow(setup, options), 0);
  ASSERT_EQ(dropSeen.size(), 2u);
  // C: is the host's root; the temporary folder's own name may take an alias.
  const std::string folder = dropSeen[0].substr(0, dropSeen[0].rfind('\\') + 1);
  EXPECT_EQ(folder.substr(0, 3), "C:\\") << dropSeen[0];
  EXPECT_EQ(dropSeen[0], folder + "ONE.MOD");
  EXPECT_EQ(dropSeen[1], folder + "SECOND~1.MOD") << "a long name's alias";
}

// How long a key takes to be heard, measured: a program that sounds a DAC as soon as a key
// comes, the key pushed into the window's event queue at a known host time, and SDL's disk
// driver (which takes the sound in real time, a hand-over at a time) watched as it writes.
std::atomic<bool> keyAwaited{false};

void BeepOnKey() {
  keyAwaited = true;
  while (!pc::bios::PeekKey()) pc::Halt();
  pc::bios::ReadKey();
  // A step on the DAC at LPT1: heard at once (the speaker's cone would first settle).
  pc::Out(0x378, 0xFF);
  pc::Machine& machine = pc::CurrentMachine();
  const TimeNs start = machine.clock().Now();
  while (machine.clock().Now() < start + 300 * kNsPerMillisecond) pc::Halt();
  pc::Out(0x378, 0x80);
  while (machine.clock().Now() < start + 500 * kNsPerMillisecond) pc::Halt();
}

TEST(Window, AKeyIsHeardSoon) {
  if (!testing_support::Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::Xvfb xvfb;
  ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
  testing_support::TempDir dir;
  const fs::path raw = dir.path() / "audio.raw";
  Environment env;
  env.Set("DISPLAY", xvfb.name());
  env.Set("SDL_VIDEODRIVER", "x11");
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", raw.string());
  keyAwaited = false;
  std::atomic<bool> done{false};
  std::atomic<pc::TimeNs> keyAt{0};
  std::vector<std::pair<pc::TimeNs, std::uintmax_t>> written;  // host time, file size
  std::thread watcher([&] {
    const pc::TimeNs start = AudioOutput::HostNowNs();
    while (!done) {
      const pc::TimeNs now = AudioOutput::HostNowNs();
      std::error_code error;
      const std::uintmax_t size = fs::file_size(raw, error);
      if (!error && (written.empty() || written.back().second != size)) {
        written.emplace_back(now, size);
      }
      // Past the start, whose lead is longer.
      if (keyAt == 0 && keyAwaited && now - start > 6000 * kNsPerMillisecond) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_F1;
        event.key.keysym.scancode = SDL_SCANCODE_F1;
        keyAt = AudioOutput::HostNowNs();
        SDL_PushEvent(&event);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  MachineSetup setup;
  setup.executable = ONDASCOPE_BINARY;
  setup.programFile = host::BuiltInProgramFile();
  setup.quiet = true;
  WindowRunOptions options;
  options.programMain = BeepOnKey;
  const int code = RunWindow(setup, options);
  done = true;
  watcher.join();
  ASSERT_EQ(code, 0);
  ASSERT_NE(keyAt, 0);

  const std::string bytes = ReadText(raw);
  std::size_t onset = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::int16_t sample;
    std::memcpy(&sample, bytes.data() + i, 2);
    if (std::abs(sample) > 1000) {
      onset = i;
      break;
    }
  }
  ASSERT_NE(onset, 0u) << "the beep was not heard";
  // The file grows in the stdio buffer's steps, each when the device's latest hand-over filled
  // it: the step past the onset ends with the frame taken at that moment, and the device takes
  // its frames at their rate, so the onset was taken that many frames earlier.
  const auto taken =
      std::find_if(written.begin(), written.end(), [&](const auto& w) { return w.second > onset; });
  ASSERT_NE(taken, written.end());
  const pc::TimeNs heardAt = taken->first - static_cast<pc::TimeNs>((taken->second - onset) / 4) *
                                                pc::kNsPerSecond / 48'000;
  const double ms = static_cast<double>(heardAt - keyAt) / 1e6;
  std::cout << "key to sound: " << ms << " ms\n";
  RecordProperty("key_to_sound_us", static_cast<int>(ms * 1000));
  EXPECT_GT(ms, 0);
  EXPECT_LT(ms, 200) << "a sanity bound; the figure itself is measured, not asserted";
}

}  // namespace
}  // namespace host
