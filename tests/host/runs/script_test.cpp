// Scripts: their parsing, the keys they name, and whole scripted runs of the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "gfx/soft_cursor.h"
#include "host/built_in_program_file.h"
#include "host/input/bios_keys.h"
#include "host/offline/script_parser.h"
#include "host/offline/script_player.h"
#include "pc/video/vga_render.h"
#include "support/config_file.h"
#include "support/mod_file.h"
#include "support/png_reader.h"
#include "support/run_binary.h"
#include "support/shared_mods.h"
#include "support/temp_dir.h"
#include "visuals/status_panel.h"

namespace {

using host::ScriptCommand;
namespace fs = std::filesystem;

// Ten commands come out of twelve lines of text. The comment and the blank line yield none,
// leading blanks are skipped, and two commands may share one time.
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
  ASSERT_EQ(commands.size(), 10u);
  EXPECT_EQ(commands[0].kind, ScriptCommand::Kind::kKey);
  EXPECT_EQ(commands[0].line, 3);
  // This line ends in "\r\n". The key is still found, so the carriage return does not become part
  // of its name.
  EXPECT_EQ(commands[0].key, (host::BiosKey{0x1B, 0x01}));
  // Times are whole nanoseconds: 0.25 s is 250,000,000.
  EXPECT_EQ(commands[1].time, 250'000'000);
  EXPECT_EQ(commands[1].y, -3);
  EXPECT_EQ(commands[2].kind, ScriptCommand::Kind::kClick);
  EXPECT_EQ(commands[2].x, 7);
  // Nine decimals are exactly one nanosecond fine, and the last digit must survive. A tenth
  // decimal is refused, as the next test shows.
  EXPECT_EQ(commands[4].time, 2'000'000'001);
  // The file name is the rest of the line, so a blank within it needs no quotes.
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
           Case{"1 type", "line 1: 'type' needs the text to type"},
           Case{"1 type caf\xe9", "line 1: 'type' cannot type the character '\xe9'"},
           Case{"2 quit\n1 quit", "line 2: the time goes back (commands must come in time order)"},
       }) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(host::ParseScript(c.text, commands, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(commands.empty());
  }
}

// Scripts of garbage: random bytes (NULs and non-UTF-8 among them), huge numbers, long words.
// Refused by line number, never taken half; through the built program, exit code 2 and a word.
TEST(Script, GarbageIsRefusedByLine) {
  // The order matters: the first eleven texts, those written out here, are also run through the
  // program by index below, so a text added here needs that loop's bound raised. The script with a
  // NUL gets its length, 11, by hand, since a plain literal would end at the NUL. The byte-order
  // mark is a literal of its own because the "1" after it would otherwise be read as a further
  // digit of the escape \xbf.
  std::vector<std::string> texts = {
      "99999999999999999999 quit",
      "1 move 99999999999999999999 1",
      "1 click -99999999999999999999 0",
      "1.99999999999999999999 quit",
      "1e9 quit",
      std::string("1 quit\0junk", 11),
      "1 key " + std::string(100'000, 'x'),
      std::string(100'000, '9') + " quit",
      "1 \xff\xfe",
      "\xef\xbb\xbf"
      "1 quit",  // a byte-order mark before the first time
      "1 type \xc3\xa9",
  };
  // A fixed seed gives the same 200 texts on every run, so a failure can be repeated.
  std::mt19937 random(19);
  for (int i = 0; i < 200; ++i) {
    // From 1 to 300 bytes, so there is always at least one.
    std::string bytes(1 + random() % 300, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    texts.push_back(bytes);
  }
  for (const std::string& text : texts) {
    std::vector<ScriptCommand> commands;
    std::string error;
    if (host::ParseScript(text, commands, error)) continue;  // random bytes may be a comment
    // Searching backwards from position 0 can match only there, so this says that the error begins
    // with "line ".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_TRUE(commands.empty());
  }
  testing_support::TempDir dir;
  // Only the eleven fixed texts are run here. The random ones may be valid scripts, for which exit
  // code 2 would be the wrong expectation.
  for (std::size_t i = 0; i < 11; ++i) {
    const auto script = dir.Write("garbage.txt", texts[i]);
    const auto run = testing_support::RunOndascope("--script '" + script.string() + "'", true);
    EXPECT_EQ(run.exitCode, 2) << i << ": " << run.text.substr(0, 200);
    EXPECT_EQ(run.text.rfind("ondascope: ", 0), 0u) << run.text.substr(0, 200);
  }
}

// The text is everything after "type ", ten characters here with the blank, and gives ten keys in
// a single command. Upper and lower case differ in the character but share the scan code: 'd' and
// 'D' are both 0x20.
TEST(Script, TypeGivesOneKeyACharacterSpacesIncluded) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(host::ParseScript("1 type cd D:\\Mods\n", commands, error)) << error;
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].kind, ScriptCommand::Kind::kType);
  const std::vector<host::BiosKey> keys{{'c', 0x2E}, {'d', 0x20},  {' ', 0x39}, {'D', 0x20},
                                        {':', 0x27}, {'\\', 0x2B}, {'M', 0x32}, {'o', 0x18},
                                        {'d', 0x20}, {'s', 0x1F}};
  EXPECT_EQ(commands[0].keys, keys);
}

// A key is its character followed by its scan code. Keys that type nothing, such as F3 or Left,
// have character 0 and are told apart by the scan code alone. A shifted character has the code of
// the key it sits on.
TEST(Script, KeysHaveTheirCharacterAndScanCode) {
  struct Case {
    const char* name;
    host::BiosKey key;
  };
  for (const Case c : {Case{"Enter", {0x0D, 0x1C}}, Case{"space", {0x20, 0x39}},
                       Case{"Backspace", {0x08, 0x0E}}, Case{"F3", {0, 0x3D}},
                       Case{"PgDn", {0, 0x51}}, Case{"Del", {0, 0x53}}, Case{"Left", {0, 0x4B}},
                       Case{"a", {'a', 0x1E}}, Case{"A", {'A', 0x1E}}, Case{"1", {'1', 0x02}},
                       Case{"?", {'?', 0x35}}, Case{"+", {'+', 0x0D}}, Case{"`", {'`', 0x29}}}) {
    EXPECT_EQ(host::KeyByName(c.name), c.key) << c.name;
  }
  // A name that stands for no key gives an empty result instead of a key with zeros. F2 is one of
  // these, although F1 and F3 are known.
  EXPECT_FALSE(host::KeyByName("F2"));
  EXPECT_FALSE(host::KeyByName("\x7f"));
}

// This run happens inside the test process, since the hooks are callbacks and could not be handed
// to the built program. The prepare hook must come once, while the machine's clock still stands at
// 0. The timeAdvanced hook then gets times that may repeat but must not go back.
TEST(Script, RunShowsItsMachineToTheRecordingHooksAsTimeAdvances) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(host::ParseScript("0.5 move 10 10\n1.25 quit\n", commands, error)) << error;
  host::MachineSetup setup;
  setup.executable = ONDASCOPE_BINARY;
  setup.programFile = host::BuiltInProgramFile();
  setup.quiet = true;
  host::ScriptRunOptions options;
  int prepared = 0;
  std::vector<pc::TimeNs> times;
  options.prepare = [&](pc::Machine& machine) {
    ++prepared;
    EXPECT_EQ(machine.clock().Now(), 0);
  };
  options.timeAdvanced = [&](pc::Machine&, pc::TimeNs now) { times.push_back(now); };
  EXPECT_EQ(host::RunScript(setup, commands, options), 0);
  EXPECT_EQ(prepared, 1);
  ASSERT_GT(times.size(), 20u) << "called at every wait, not only at the end";
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_GT(times.back(), 1'250'000'000) << "the last call comes after the quit";
}

// --- Whole runs of the built program ---

using testing_support::Picture;
using testing_support::ReadPng;

// The cursor's colours in the test's configuration: the VGA's own bright red, magenta, yellow
// and white, so that the picture is the same whether or not the panel palette is loaded.
constexpr std::uint8_t kCursorDac[4][3] = {{63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
// The card's 6-bit levels as 8-bit ones: 63 becomes 0xFF and 21 becomes 0x55, so {63, 21, 21} is
// 0xFF5555. These must be kept in step with kCursorDac.
constexpr std::uint32_t kOutlineRgb[2] = {0xFF5555, 0xFF55FF};  // colours 12, 13
constexpr std::uint32_t kBodyRgb[2] = {0xFFFF55, 0xFFFFFF};     // colours 14, 15

// Every outline and body pixel of the arrow with its tip at (ax, ay) of the picture.
std::string ArrowMismatches(const Picture& picture, int ax, int ay) {
  // Collects the (column,row) of each pixel that has a wrong colour, counted from the tip. An
  // empty string means that the arrow is there in full, and a failure prints just where it is not.
  std::string out;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      // The highest bit of a row is its leftmost pixel: column 0 is bit 15.
      const int bit = 15 - column;
      // The two masks have opposite senses: a clear bit marks the outline, a set bit marks the
      // body. Pixels in neither show what lies behind the arrow and are not checked. Where both
      // apply, the outline's colours are expected.
      const bool outline = ((kArrowShape.outline[row] >> bit) & 1) == 0;
      const bool body = ((kArrowShape.body[row] >> bit) & 1) != 0;
      if (!outline && !body) continue;
      // Either colour of the pair is accepted.
      const std::uint32_t* allowed = outline ? kOutlineRgb : kBodyRgb;
      const std::uint32_t got = picture.At(ax + column, ay + row);
      if (got != allowed[0] && got != allowed[1]) {
        out += "(" + std::to_string(column) + "," + std::to_string(row) + ") ";
      }
    }
  }
  return out;
}

// Each test gets a directory of its own with the program, its configuration, the script and
// whatever the run writes, so tests share no files. SetUp writes a palette that is black but for
// the cursor's four colours; a test that needs others calls WritePalette again before Run.
class ScriptedRun : public ::testing::Test {
 protected:
  // The program file copied beside a configuration file of its own.
  void SetUp() override {
    binary_ = dir_.path() / "ondascope";
    fs::copy_file(ONDASCOPE_BINARY, binary_);
    // Makes sure that the copy can be executed, whatever permissions came with it.
    fs::permissions(binary_, fs::perms::owner_all, fs::perm_options::add);
    Palette palette{};
    for (int i = 0; i < 4; ++i) {
      palette[12 + i] = PaletteEntry{kCursorDac[i][0], kCursorDac[i][1], kCursorDac[i][2]};
    }
    WritePalette(palette);
  }
  void WritePalette(const Palette& palette) {
    dir_.Write("ondascope.cfg", testing_support::ConfigFileBytes(palette));
  }
  // Runs the copied program on `script` and returns its exit code with both output streams in one
  // text. The options reach the shell as they are, so a path that may hold blanks has to be quoted
  // by the caller.
  testing_support::ProcessOutput Run(const std::string& script, const std::string& options = "") {
    dir_.Write("run.txt", script);
    // Changing into the directory first makes the scripts' bare file names, such as a.png, land
    // beside the program.
    const std::string command =
        "cd '" + dir_.path().string() + "' && ./ondascope --script run.txt " + options;
    testing_support::ProcessOutput result;
    const int status = std::system((command + " > out.txt 2>&1").c_str());
    // Only a normal exit has a code to read. Any other end becomes -1, which no test expects.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_.path() / "out.txt");
    result.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }
  testing_support::TempDir dir_;
  fs::path binary_;
};

// Script coordinates are those of the whole 810-row picture, of which the display shows 480 rows.
// A shot holds the display as scrolled at that moment, a vshot the whole picture.
TEST_F(ScriptedRun, MouseMovesTheArrowAndTheViewFollowsIt) {
  const auto result =
      Run("1.5 move 100 100\n"
          "1.6 shot a.png\n"
          "# below display row 460 the view scrolls with the pointer, up to its last row\n"
          "1.7 move 300 700\n"
          "1.8 shot b.png\n"
          "1.8 vshot v.png\n");
  // The script has no quit: a run also ends, with exit code 0, once its commands are used up.
  ASSERT_EQ(result.exitCode, 0) << result.text;

  const Picture a = ReadPng(dir_.path() / "a.png");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  EXPECT_EQ(ArrowMismatches(a, 100, 100), "");
  EXPECT_NE(a.At(430, 310), kOutlineRgb[0]) << "nothing left where the arrow started";

  const Picture b = ReadPng(dir_.path() / "b.png");
  ASSERT_EQ(b.height, 480);
  // The view can scroll by at most 810 - 480 = 330 rows, so row 700 of the picture shows at row
  // 370 of the display.
  EXPECT_EQ(ArrowMismatches(b, 300, 700 - 330), "");
  EXPECT_NE(b.At(100, 100), kOutlineRgb[0]);

  const Picture v = ReadPng(dir_.path() / "v.png");
  ASSERT_EQ(v.height, 810);
  EXPECT_EQ(ArrowMismatches(v, 300, 700), "");
}

// The first line is valid and due at time 0, yet its shot must not be written: the whole script is
// parsed before the program starts.
TEST_F(ScriptedRun, MalformedLineStopsBeforeAnythingRuns) {
  const auto result = Run("0 shot first.png\n# fine so far\n1 move 10\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.text.find("run.txt, line 3: 'move' needs two whole numbers X Y"),
            std::string::npos)
      << result.text;
  EXPECT_FALSE(fs::exists(dir_.path() / "first.png"));
}

TEST_F(ScriptedRun, WithoutAMouseTheReturnKeyLetsTheProgramGoOn) {
  const auto result = Run("0.1 key Enter\n0.2 click 10 10\n", "--no-mouse");
  EXPECT_EQ(result.exitCode, 0) << result.text;
  // Position 0: the program prints nothing ahead of this message.
  EXPECT_EQ(result.text.find("Mouse driver not found. Press Return to continue."), 0u);
  EXPECT_NE(result.text.find("Thank you for using Ondascope"), std::string::npos);

  // A run that never gives the Return is stopped rather than left waiting.
  const auto stuck = Run("0 quit\n", "--no-mouse");
  EXPECT_EQ(stuck.exitCode, 1);
  EXPECT_NE(stuck.text.find("did not end"), std::string::npos) << stuck.text;
}

// The box says " Error: File not found." and names nothing; the standard error names the file
// as it was typed, and the others play.
TEST_F(ScriptedRun, AFileNotFoundIsNamedOnTheStandardError) {
  dir_.Write("song.mod", testing_support::ModFile{}.Bytes());
  // One box for each, each answered.
  const auto result = Run("1 key Enter\n1.5 key Enter\n2 quit\n", "nosuch.mod song.mod missing");
  // Files not found do not change the exit code of a run in the window, whereas a render with such
  // a file ends with 1.
  EXPECT_EQ(result.exitCode, 0) << result.text;
  // The line break right after the message matters: this name has an extension, so it must not get
  // the hint about .MOD that "missing" gets below.
  EXPECT_NE(result.text.find("ondascope: nosuch.mod: no such file\n"), std::string::npos)
      << result.text;
  EXPECT_NE(result.text.find("ondascope: missing: no such file (a name without an extension is "
                             "looked for with .MOD)\n"),
            std::string::npos)
      << result.text;
}

// The panel of a module whose sample names fill some of the 31 slots and leave others empty.
TEST_F(ScriptedRun, PanelShowsTheFileTitleSampleNamesAndTheTitleGraphic) {
  // The module is not part of every checkout's tests, so without it the test is skipped, not
  // failed.
  const auto module = testing_support::SharedMod("flowerpower.mod");
  if (!module) GTEST_SKIP() << testing_support::NoSharedModsNote("flowerpower.mod");
  const std::string song = module->string();
  // The panel's own colours this time, with the test's cursor colours.
  SetDefaultPalette();
  // SetDefaultPalette fills the settings of this test process. The copy is changed and written to
  // the configuration file, which is how it reaches the program.
  Palette palette = settings.GuiPalette;
  for (int i = 0; i < 4; ++i) {
    palette[12 + i] = PaletteEntry{kCursorDac[i][0], kCursorDac[i][1], kCursorDac[i][2]};
  }
  WritePalette(palette);
  // The arrow is drawn in colours 12 to 15, and two of these are counted in the title graphic
  // below. At x = 600 it is clear of every counted area, none of which goes beyond x = 423.
  const auto result = Run("0.5 move 600 495\n1 vshot v.png\n", "'" + song + "'");
  ASSERT_EQ(result.exitCode, 0) << result.text;
  const Picture v = ReadPng(dir_.path() / "v.png");
  ASSERT_EQ(v.height, 810);

  // Turns a palette entry into the colour expected in the PNG.
  auto rgb = [&](int index) {
    const PaletteEntry& e = palette[index];
    return pc::DacToRgb(pc::DacColour{e.red, e.green, e.blue});
  };
  const std::uint32_t background = rgb(4);
  const std::uint32_t titleInk = rgb(10);
  const std::uint32_t nameInk = rgb(8);
  // Counts the pixels of exactly this colour in the rectangle, both corners included.
  auto count = [&](std::uint32_t colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += v.At(x, y) == colour;
    }
    return n;
  };
  EXPECT_EQ(v.At(0, 480), background) << "the palette is faded in";
  EXPECT_GT(count(background, 16, 188, 112, 204), 40) << "the file name in the status window";
  EXPECT_GT(count(titleInk, 72, 497, 400, 510), 40) << "\"flowerpower\"";

  // A slot shows ink when its stored name, up to its first zero, has anything but blanks.
  std::ifstream file(song, std::ios::binary);
  // A MOD file starts with a 20-byte title and 31 sample records of 30 bytes, each beginning with
  // a 22-byte name. That is 950 bytes in all, and the name of sample 2 (s = 1) starts at byte 50.
  std::string header(20 + 31 * 30, '\0');
  file.read(header.data(), static_cast<std::streamsize>(header.size()));
  for (int s = 0; s < 31; ++s) {
    const std::string stored = header.substr(20 + 30 * s, 22);
    // A name that fills all 22 bytes has no zero; find then gives npos and substr keeps the whole
    // of it.
    const std::string name = stored.substr(0, stored.find('\0'));
    const bool visible = name.find_first_not_of(' ') != std::string::npos;
    // Sixteen names stand in the left column and fifteen in the right, 17 rows apart. Slot 0 is at
    // (20, 530), slot 15 at (20, 785), and slot 16 starts the right column at (220, 530).
    const int x = s < 16 ? 20 : 220;
    const int y = 17 * (s < 16 ? s + 1 : s - 15) + 513;
    // Compares two truths, so it fails both for a name that is missing and for ink in a slot that
    // should be empty.
    EXPECT_EQ(count(nameInk, x, y, x + 175, y + 8) > 0, visible) << "sample " << s + 1;
  }
  EXPECT_GT(count(rgb(15), 208, 307, 423, 329), 100) << "the title graphic's face";
  EXPECT_GT(count(rgb(12), 208, 307, 423, 329), 100) << "and its outline";
}

TEST_F(ScriptedRun, QuitButtonEndsTheProgram) {
  const auto result = Run("1 click 20 400\n5 vshot late.png\n");
  EXPECT_EQ(result.exitCode, 0) << result.text;
  EXPECT_NE(result.text.find("Thank you for using Ondascope"), std::string::npos);
  // The click comes at 1 s, and the program must be gone before 2 s. The shot due at 5 s is then
  // dropped without turning the exit code into an error.
  EXPECT_NE(result.text.find("the program ended at 1."), std::string::npos) << result.text;
  EXPECT_FALSE(fs::exists(dir_.path() / "late.png"));
}

// Help and the picture as a user meets them: F1, "Next", "Ok", F1 again; then Z, the picture
// pulsing, F1 resting, a click back to the panel.
TEST_F(ScriptedRun, HelpPagesAndThePulsingPictureThroughTheWholeProgram) {
  Palette palette{};
  // Sixteen different colours, so that no two inks look alike in the shots. The largest blue, 4 *
  // 15 = 60, still fits the card's 6 bits.
  for (std::uint8_t i = 0; i < 16; ++i)
    palette[i] = PaletteEntry{i, i, static_cast<std::uint8_t>(4 * i)};
  WritePalette(palette);
  const auto result =
      Run("1 key F1\n"
          "3 shot help1.png\n"
          "3.1 click 353 780\n"
          "3.3 shot help2.png\n"
          "3.4 click 101 780\n"
          "3.6 shot closed.png\n"
          "3.7 key F1\n"
          "4 shot reopened.png\n"
          "4.1 key z\n"
          "# past the song's intro of kicks alone\n"
          "22 shot picture1.png\n"
          "22.4 shot picture2.png\n"
          "22.5 key F1\n"
          "22.7 shot picture3.png\n"
          "22.8 click 20 420\n"
          "24 shot back.png\n",
          std::string(ONDASCOPE_DEMO_SONG));
  ASSERT_EQ(result.exitCode, 0) << result.text;
  // The help text's area, rows 560 to 759 of the picture, taken from a display scrolled to its end
  // at row 330: display rows 230 to 429.
  const auto textArea = [](const Picture& p) {
    std::vector<std::uint32_t> out;
    for (int y = 560 - 330; y <= 759 - 330; ++y) {
      for (int x = 25; x <= 388; ++x) out.push_back(p.At(x, y));
    }
    return out;
  };
  // True when at least one pixel differs from the first, that is, when the area is not one flat
  // colour.
  const auto inked = [](const std::vector<std::uint32_t>& area) {
    return std::count(area.begin(), area.end(), area.front()) < static_cast<long>(area.size());
  };
  const Picture help1 = ReadPng(dir_.path() / "help1.png");
  const Picture help2 = ReadPng(dir_.path() / "help2.png");
  const Picture closed = ReadPng(dir_.path() / "closed.png");
  const Picture reopened = ReadPng(dir_.path() / "reopened.png");
  ASSERT_EQ(help1.height, 480);
  EXPECT_TRUE(inked(textArea(help1))) << "page 1 shows";
  EXPECT_NE(textArea(help1), textArea(help2)) << "Next shows another page";
  EXPECT_NE(textArea(closed), textArea(help2)) << "Ok gives the area back to the sample list";
  // Equal pixel for pixel, although the pointer has moved between the two shots: both clicks were
  // at row 780, below the area's last row, 759, so the arrow is in neither.
  EXPECT_EQ(textArea(reopened), textArea(help2)) << "reopened on the page left open";

  const Picture picture1 = ReadPng(dir_.path() / "picture1.png");
  const Picture picture2 = ReadPng(dir_.path() / "picture2.png");
  const Picture picture3 = ReadPng(dir_.path() / "picture3.png");
  ASSERT_EQ(picture1.width, 320);
  ASSERT_EQ(picture1.height, 200);
  // All three channels of every pixel are zero.
  const auto black = [](const Picture& p) {
    return std::all_of(p.rgb.begin(), p.rgb.end(), [](std::uint8_t v) { return v == 0; });
  };
  EXPECT_FALSE(black(picture1));
  EXPECT_FALSE(black(picture2));
  // The two shots are 0.4 s apart with no input between them, so only the running program can have
  // changed the colours.
  EXPECT_NE(picture1.rgb, picture2.rgb) << "the colours pulse with the music";
  EXPECT_EQ(picture3.width, 320) << "F1 rests over the picture";
  const Picture back = ReadPng(dir_.path() / "back.png");
  EXPECT_EQ(back.width, 640) << "a click brings the panel back";
}

}  // namespace
