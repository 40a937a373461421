// Scripts: their parsing, the keys they name, and whole scripted runs of the built program.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "gfx/soft_cursor.h"
#include "host/bios_keys.h"
#include "host/script_parser.h"
#include "host/script_runner.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

using host::ScriptCommand;
namespace fs = std::filesystem;

// Tests scripts at three levels: ParseScript and KeyByName called directly, RunScript inside the
// test process with recording hooks, and the built binary started through a shell. The whole runs
// share the ScriptedRun fixture, whose SetUp puts a binary and a configuration into a temporary
// directory and whose Run writes the script, waits for the program and collects its exit code and
// text. Screenshots left in that directory go through ReadPng to ArrowMismatches, which compares
// them with kArrowShape. SetUp writes kCursorDac into the configuration and ArrowMismatches
// expects the matching RGB values, so those tables must change together.
TEST(Script, ParsesTimesCommandsAndArguments) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(
      host::ParseScript("# a comment\n"
                        "\n"
                        "0 key Esc\r\n"
                        "  0.25   move 100 -3\n"
                        "1.5 click 7 8\n"
                        "1.5 press\n"
                        "2.000000001 release\n"
                        "3 shot some dir/a.png\n"
                        "3 vshot v.png\n"
                        "4 key F1\n"
                        "4 key a\n"
                        "10 quit\n",
                        commands, error))
      << error;
  // Twelve lines give ten commands, because the comment and the blank line produce none.
  ASSERT_EQ(commands.size(), 10u);
  EXPECT_EQ(commands[0].kind, ScriptCommand::Kind::kKey);
  EXPECT_EQ(commands[0].line, 3);
  // This line ended in CR LF, so the match also shows that the carriage return did not become part
  // of the key name.
  EXPECT_EQ(commands[0].key, (host::BiosKey{0x1B, 0x01}));
  EXPECT_EQ(commands[1].time, 250'000'000);
  EXPECT_EQ(commands[1].y, -3);
  EXPECT_EQ(commands[2].kind, ScriptCommand::Kind::kClick);
  EXPECT_EQ(commands[2].x, 7);
  // Times are whole nanoseconds, and the ninth decimal must survive.
  EXPECT_EQ(commands[4].time, 2'000'000'001);
  // The file name runs to the end of the line, so a space in it needs no quoting.
  EXPECT_EQ(commands[5].file, fs::path("some dir/a.png"));
  EXPECT_EQ(commands[6].kind, ScriptCommand::Kind::kVirtualShot);
  EXPECT_EQ(commands[9].kind, ScriptCommand::Kind::kQuit);
  EXPECT_EQ(commands[9].time, 10'000'000'000);
}

TEST(Script, MalformedLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case c : {
           Case{"1 jump", "line 1: unknown command 'jump'"},
           Case{"\n# ok\nx quit", "line 3: 'x' is not a time in seconds"},
           Case{"-1 quit", "line 1: '-1' is not a time in seconds"},
           Case{"1. quit", "line 1: '1.' is not a time in seconds"},
           Case{"1.0000000001 quit", "line 1: '1.0000000001' is not a time in seconds"},
           Case{"5", "line 1: a command is missing after the time"},
           Case{"1 move 1", "line 1: 'move' needs two whole numbers X Y"},
           Case{"1 click 1 2 3", "line 1: 'click' needs two whole numbers X Y"},
           Case{"1 move 1 99999", "line 1: 'move' needs two whole numbers X Y"},
           Case{"1 key", "line 1: 'key' needs a key"},
           Case{"1 key Foo", "line 1: unknown key 'Foo'"},
           Case{"1 key a b", "line 1: 'key' takes one key"},
           Case{"1 press now", "line 1: 'press' takes no arguments"},
           Case{"1 shot", "line 1: 'shot' needs a file name"},
           Case{"2 quit\n1 quit", "line 2: the time goes back (commands must come in time order)"},
       }) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(host::ParseScript(c.text, commands, error)) << c.text;
    EXPECT_EQ(error, c.error);
    // A failure hands back no commands at all, even if earlier lines were good, as with the valid
    // "2 quit" in the last case.
    EXPECT_TRUE(commands.empty());
  }
}

TEST(Script, KeysHaveTheirCharacterAndScanCode) {
  struct Case {
    const char* name;
    host::BiosKey key;
  };
  // The first number is the character, 0 for keys that have none; the second is the scan code.
  // Characters on one physical key share the scan code, so "a" and "A" both give 0x1E.
  for (const Case c : {Case{"Enter", {0x0D, 0x1C}}, Case{"space", {0x20, 0x39}},
                       Case{"Backspace", {0x08, 0x0E}}, Case{"F3", {0, 0x3D}},
                       Case{"PgDn", {0, 0x51}}, Case{"Del", {0, 0x53}}, Case{"Left", {0, 0x4B}},
                       Case{"a", {'a', 0x1E}}, Case{"A", {'A', 0x1E}}, Case{"1", {'1', 0x02}},
                       Case{"?", {'?', 0x35}}, Case{"+", {'+', 0x0D}}, Case{"`", {'`', 0x29}}}) {
    EXPECT_EQ(host::KeyByName(c.name), c.key) << c.name;
  }
  // F1 and F3 are accepted as names, so a neighbouring function key has to be refused by name and
  // not by pattern.
  EXPECT_FALSE(host::KeyByName("F2"));
  EXPECT_FALSE(host::KeyByName("\x7f"));
}

TEST(Script, RunShowsItsMachineToTheRecordingHooksAsTimeAdvances) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(host::ParseScript("0.5 move 10 10\n1.25 quit\n", commands, error)) << error;
  host::MachineSetup setup;
  setup.executable = ONDASCOPE_BINARY;
  setup.quiet = true;
  host::ScriptRunOptions options;
  int prepared = 0;
  std::vector<pc::TimeNs> times;
  // The hook must run once, before the clock has moved.
  options.prepare = [&](pc::Machine& machine) {
    ++prepared;
    EXPECT_EQ(machine.clock().Now(), 0);
  };
  options.timeAdvanced = [&](pc::Machine&, pc::TimeNs now) { times.push_back(now); };
  EXPECT_EQ(host::RunScript(setup, commands, options), 0);
  EXPECT_EQ(prepared, 1);
  ASSERT_GT(times.size(), 20u) << "called at every wait, not only at the end";
  // Equal neighbours pass: time may stand still between two calls but must not go back.
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_GT(times.back(), 1'250'000'000) << "the last call comes after the quit";
}

// --- Whole runs of the built program ---

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    // Rows are packed without padding, three bytes a pixel: in a picture 640 wide, (100, 100)
    // starts at byte 3 * (100 * 640 + 100) = 192300. There is no range check, so callers assert
    // the picture's size first.
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
};

Picture ReadPng(const fs::path& path) {
  png_image image{};
  // libpng refuses the structure unless the version is filled in beforehand.
  image.version = PNG_IMAGE_VERSION;
  Picture out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return out;
  // The size is filled in last, so a file that cannot be opened or decoded comes back as 0 × 0 and
  // fails the callers' size asserts.
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// The cursor's colours in the test's configuration: the VGA's own bright red, magenta, yellow
// and white, so that the picture is the same whether or not the panel palette is loaded.
constexpr std::uint8_t kCursorDac[4][3] = {{63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
// DAC levels run from 0 to 63 and widen to 8 bits, 63 to 0xFF and 21 to 0x55, so {63, 21, 21}
// reads back as 0xFF5555.
constexpr std::uint32_t kOutlineRgb[2] = {0xFF5555, 0xFF55FF};  // colours 12, 13
constexpr std::uint32_t kBodyRgb[2] = {0xFFFF55, 0xFFFFFF};     // colours 14, 15

// Every outline and body pixel of the arrow with its tip at (ax, ay) of the picture.
std::string ArrowMismatches(const Picture& picture, int ax, int ay) {
  std::string out;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      // The leftmost pixel is the highest bit: column 0 is bit 15, column 15 is bit 0.
      const int bit = 15 - column;
      // The two masks have opposite senses: a clear bit marks the outline, a set bit marks the
      // body.
      const bool outline = ((kArrowShape.outline[row] >> bit) & 1) == 0;
      const bool body = ((kArrowShape.body[row] >> bit) & 1) != 0;
      // Outside the shape the background shows through, and its colour is not known here.
      if (!outline && !body) continue;
      const std::uint32_t* allowed = outline ? kOutlineRgb : kBodyRgb;
      const std::uint32_t got = picture.At(ax + column, ay + row);
      if (got != allowed[0] && got != allowed[1]) {
        // Offsets are relative to the tip, so an empty string means a full match and a failure
        // lists the wrong pixels.
        out += "(" + std::to_string(column) + "," + std::to_string(row) + ") ";
      }
    }
  }
  return out;
}

class ScriptedRun : public ::testing::Test {
 protected:
  // The program file copied beside a configuration file of its own.
  void SetUp() override {
    binary_ = dir_.path() / "ondascope";
    fs::copy_file(ONDASCOPE_BINARY, binary_);
    fs::permissions(binary_, fs::perms::owner_all, fs::perm_options::add);
    std::string config(kConfigFileBytes, '\0');
    // The header is stored with a length byte in front and no terminating zero, so its text must
    // fit in 255 bytes.
    config[0] = static_cast<char>(std::strlen(kConfigHeader));
    std::memcpy(config.data() + 1, kConfigHeader, std::strlen(kConfigHeader));
    for (int i = 0; i < 4; ++i) {
      // Each palette entry takes three bytes, so colour 12 starts 36 bytes into the palette and
      // colour 15 at 45.
      std::memcpy(config.data() + kConfigPaletteOffset + 3 * (12 + i), kCursorDac[i], 3);
    }
    dir_.Write("ondascope.cfg", config);
  }
  testing_support::ProcessOutput Run(const std::string& script, const std::string& options = "") {
    dir_.Write("run.txt", script);
    // Changing directory first makes the relative names in a script, such as a.png, land in the
    // temporary directory.
    const std::string command =
        "cd '" + dir_.path().string() + "' && ./ondascope --script run.txt " + options;
    testing_support::ProcessOutput result;
    const int status = std::system((command + " > out.txt 2>&1").c_str());
    // std::system returns a wait status, which holds an exit code only after a normal exit; -1
    // cannot be mistaken for a real code.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_.path() / "out.txt");
    result.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }
  testing_support::TempDir dir_;
  fs::path binary_;
};

TEST_F(ScriptedRun, MouseMovesTheArrowAndTheViewFollowsIt) {
  const auto result =
      Run("1.5 move 100 100\n"
          "1.6 shot a.png\n"
          "# below display row 460 the view scrolls with the pointer, up to its last row\n"
          "1.7 move 300 700\n"
          "1.8 shot b.png\n"
          "1.8 vshot v.png\n");
  ASSERT_EQ(result.exitCode, 0) << result.text;

  const Picture a = ReadPng(dir_.path() / "a.png");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  EXPECT_EQ(ArrowMismatches(a, 100, 100), "");
  EXPECT_NE(a.At(430, 310), kOutlineRgb[0]) << "nothing left where the arrow started";

  const Picture b = ReadPng(dir_.path() / "b.png");
  ASSERT_EQ(b.height, 480);
  // The view is 480 rows of an 810-row screen, so it scrolls by at most 330 and the pointer at row
  // 700 appears on display row 370.
  EXPECT_EQ(ArrowMismatches(b, 300, 700 - 330), "");
  EXPECT_NE(b.At(100, 100), kOutlineRgb[0]);

  const Picture v = ReadPng(dir_.path() / "v.png");
  ASSERT_EQ(v.height, 810);
  // The virtual shot holds all 810 rows, so the pointer's own coordinates apply without the
  // scroll.
  EXPECT_EQ(ArrowMismatches(v, 300, 700), "");
}

TEST_F(ScriptedRun, MalformedLineStopsBeforeAnythingRuns) {
  const auto result = Run("0 shot first.png\n# fine so far\n1 move 10\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.text.find("run.txt, line 3: 'move' needs two whole numbers X Y"),
            std::string::npos)
      << result.text;
  // The first line is valid and due at time 0, so the absent picture shows that the whole script
  // is parsed before any command runs.
  EXPECT_FALSE(fs::exists(dir_.path() / "first.png"));
}

TEST_F(ScriptedRun, WithoutAMouseTheReturnKeyLetsTheProgramGoOn) {
  const auto result = Run("0.1 key Enter\n0.2 click 10 10\n", "--no-mouse");
  EXPECT_EQ(result.exitCode, 0) << result.text;
  // Position 0 means that the prompt is the very first output.
  EXPECT_EQ(result.text.find("Mouse driver not found. Press Return to continue."), 0u);
  EXPECT_NE(result.text.find("Thank you for using Ondascope"), std::string::npos);

  // A run that never gives the Return is stopped rather than left waiting.
  const auto stuck = Run("0 quit\n", "--no-mouse");
  // The quit does not answer the prompt, so this run ends with an error code of its own.
  EXPECT_EQ(stuck.exitCode, 1);
  EXPECT_NE(stuck.text.find("did not end"), std::string::npos) << stuck.text;
}

}  // namespace
