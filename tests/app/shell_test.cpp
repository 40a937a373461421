// The DOS shell on the running program: S and "OS Shell" leave the panel for the machine's
// command interpreter while the music plays on, and EXIT brings back the same view; the
// interpreter meets the handlers that were there before the program and the memory the program
// does not use; a program left resident above it costs the pool what it holds; without COMSPEC
// the program is back at once; too little memory refuses, without a box over the picture.
#include <gtest/gtest.h>

#include <functional>

#include "app/shell.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/memory_top.h"
#include "foundation/resident.h"
#include "foundation/runtime_vectors.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "gfx/virtual_screen.h"
#include "pc/bios/bios.h"
#include "pc/video/vga_pixels.h"
#include "screens/main_panel.h"
#include "support/player.h"

namespace {

using testing_support::Player;

constexpr pc::TimeNs kSecond = 1'000'000'000;

// The transport and command buttons: nothing live is drawn there.
std::vector<int> Buttons(Player& p) {
  return testing_support::Area(p.machine().vga(), 430, 535, 630, 790);
}

// Each test gets its own Player, and with it a machine whose song is already playing. The tests
// reach the shell the way a user does, by a key or a click, and then look at the engine, the
// screen, the vectors and the pool.
class Shell : public ::testing::Test {
 protected:
  // A single order of four voices. A fatal failure in Start makes gtest skip the test body, so a
  // test never runs without music.
  void SetUp() override { Start(testing_support::ToneSong({{428, 339, 285, 214}}).Bytes()); }
  void Start(const std::vector<std::uint8_t>& song) {
    // The file has to be on the disk first, because Start names it on the command line.
    p_.t().root().Write("SONG.MOD", song);
    p_.Start({"C:\\SONG.MOD"});
    ASSERT_TRUE(playing);
  }
  pc::Machine& machine() { return p_.machine(); }
  // A COMSPEC of the test's own, run as the interpreter would be.
  void Interpreter(std::function<void(pc::Machine&, pc::ExecContext&)> during) {
    // The callback outlives this call and runs only when the shell starts COMSPEC. Tests that
    // capture locals by reference must therefore press the key while those locals still exist.
    machine().dos().exec().AddBuiltIn("C:\\FAKE.COM",
                                      [this, during = std::move(during)](pc::ExecContext& c) {
                                        during(machine(), c);
                                        return std::uint8_t{0};
                                      });
    machine().dos().SetEnvironmentVariable("COMSPEC", "C:\\FAKE.COM");
  }
  void Type(const std::string& text) {
    // The scan code is 0, so only the characters count here.
    for (char c : text) machine().keyboard().Push(static_cast<std::uint8_t>(c), 0);
  }
  bool Shown(const std::string& text) {
    for (const std::string& line : p_.t().lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  Player p_;
};

TEST_F(Shell, ExitBringsBackTheSameViewWithTheArrowWhereItWasAndTheMusicPlaying) {
  // The view scrolled down to the buttons, the arrow on one of them.
  p_.Deliver(pc::MouseDriver::Input::MoveTo(300, 790));
  for (int i = 0; i < 20; ++i) p_.Pass();
  p_.Deliver(pc::MouseDriver::Input::MoveTo(310, 700));
  p_.Pass();
  const std::int16_t viewTop = scrollTop;
  ASSERT_GT(viewTop, 0);
  const std::vector<int> buttons = Buttons(p_);
  const pc::MouseDriver::Status arrow = machine().mouse().GetStatus();

  // S for the main loop, then the line for the prompt.
  Type("sexit\r");
  p_.Pass();
  EXPECT_TRUE(Shown("Type EXIT to go back to Ondascope"));
  EXPECT_TRUE(Shown(">exit")) << "the interpreter's prompt took the line";
  EXPECT_EQ(machine().video().Mode(), 0x12);
  EXPECT_EQ(scrollTop, viewTop);
  EXPECT_EQ(Buttons(p_), buttons);
  EXPECT_EQ(machine().mouse().GetStatus().x, arrow.x);
  EXPECT_EQ(machine().mouse().GetStatus().y, arrow.y);
  EXPECT_FALSE(MouseIsHidden());
  EXPECT_EQ(machine().mouse().EventMask(), 0x1F) << "the handler is back for every event";
  EXPECT_TRUE(playing);
  const pc::DacColour background = machine().vga().dac().Entry(4);
  EXPECT_EQ(background.red, settings.GuiPalette[4].red) << "the palette faded in again";
}

TEST_F(Shell, TheInterpreterMeetsThePreviousHandlersTheFreeMemoryAndTheMusicGoesOn) {
  // The shell turns looping on for as long as it lasts. Starting from 0 shows that it is forced
  // on, and both values together show that the user's own setting comes back rather than a fixed
  // one.
  for (const std::uint8_t loop : {0, 1}) {
    settings.loopSong = loop;
    const std::size_t freeBefore = PoolLargestFree();
    const pc::FarPtr timer = machine().vectors().Get(0x08);
    std::vector<pc::FarPtr> installed;
    for (std::uint8_t v : kRuntimeVectors) installed.push_back(machine().vectors().Get(v));
    // The expectations inside the callback count only if it is called, so this flag keeps a shell
    // that never started from passing.
    bool ran = false;
    Interpreter([&](pc::Machine& m, pc::ExecContext&) {
      ran = true;
      EXPECT_EQ(m.video().Mode(), 3);
      EXPECT_EQ(settings.loopSong, 1);
      for (std::uint8_t v : kRuntimeVectors) {
        EXPECT_EQ(m.vectors().Get(v), pc::Bios::kIretStub) << "vector " << int(v);
      }
      EXPECT_EQ(m.vectors().Get(0x08), timer) << "the engine's handler stays";
      // The resident mark stays in place during the shell, so a second copy started from the
      // prompt can find it.
      EXPECT_EQ(m.vectors().Get(kResidentVector), (pc::FarPtr{0xE3E3, 0xE3E3}));
      EXPECT_LT(m.dos().memory().LargestFreeBlock(), 16u) << "the unused pool went to DOS";
      EXPECT_GT(m.dos().memory().FreeAboveProgramBlock(), kShellMemoryBytes);
      EXPECT_EQ(m.mouse().EventMask(), 0) << "the program's mouse handler is off";
      const std::uint32_t ticks = sequencer.tickCount;
      // The wait goes by the machine's clock, not the host's. Two seconds at 50 ticks a second
      // make 100 ticks, and the check for more than 90 leaves a small margin.
      const pc::TimeNs end = m.clock().Now() + 2 * kSecond;
      while (m.clock().Now() < end) m.Halt();
      EXPECT_GT(sequencer.tickCount, ticks + 90) << "the song advanced while the shell waited";
    });
    p_.Key('S');
    ASSERT_TRUE(ran);
    EXPECT_EQ(settings.loopSong, loop);
    // The handlers must be the very ones installed before the shell, not merely something other
    // than the stub.
    for (std::size_t i = 0; i < std::size(kRuntimeVectors); ++i) {
      EXPECT_EQ(machine().vectors().Get(kRuntimeVectors[i]), installed[i]);
    }
    EXPECT_EQ(PoolLargestFree(), freeBefore) << "the memory came back";
  }
}

TEST_F(Shell, ASongThatEndedDuringTheShellHasStartedAgain) {
  // The tone song lasts 64 rows at speed 6: 7.68 s.
  Interpreter([](pc::Machine& m, pc::ExecContext&) {
    // Ten seconds outlast the song by 10 - 7.68 = 2.32 s, so its end falls while the interpreter
    // is still running.
    const pc::TimeNs end = m.clock().Now() + 10 * kSecond;
    while (m.clock().Now() < end) m.Halt();
  });
  p_.Click(580, 770);  // "OS Shell"
  EXPECT_TRUE(playing);
  EXPECT_EQ(sequencer.songEnded, 0);
  // A restart at the song's end gives about 2.32 * 50 = 116 ticks, below the limit of 150. A count
  // that had simply run on would be near 500.
  EXPECT_LT(sequencer.tickCount, 3u * 50) << "started again from its beginning";
}

TEST_F(Shell, AProgramLeftResidentCostsThePoolWhatItHolds) {
  constexpr std::size_t kHeld = 1u << 20;
  const std::size_t freeBefore = PoolLargestFree();
  const std::uint32_t endBefore = PoolEnd();
  Interpreter([](pc::Machine&, pc::ExecContext& c) { c.keepResidentBytes = kHeld; });
  p_.Key('s');
  // The end of the pool moves down by exactly the bytes held, since the resident program sits at
  // the top of the memory that was lent.
  EXPECT_EQ(PoolEnd(), endBefore - kHeld) << "the pool keeps the size it really has";
  EXPECT_EQ(PoolLargestFree(), freeBefore - kHeld);
  // One byte too many fails and the exact size succeeds, so the reported free size is what the
  // pool can really hand out.
  EXPECT_EQ(PoolAllocate(freeBefore - kHeld + 1), nullptr);
  void* all = PoolAllocate(freeBefore - kHeld);
  EXPECT_NE(all, nullptr);
  // Freed before the next shell, which can lend only unused memory.
  PoolFree(all);
  // The next shell lends and takes back what the block has now.
  Interpreter([](pc::Machine&, pc::ExecContext&) {});
  p_.Key('s');
  // The second interpreter keeps nothing, so the size must stay as the first one left it: neither
  // reduced again nor grown back to the old size.
  EXPECT_EQ(PoolLargestFree(), freeBefore - kHeld);
  EXPECT_EQ(machine().video().Mode(), 0x12);
}

TEST_F(Shell, WithoutComspecTheProgramIsBackAtOnce) {
  machine().dos().SetEnvironmentVariable("COMSPEC", "");
  const std::vector<int> buttons = Buttons(p_);
  p_.Key('s');
  // The hint is printed before the interpreter is tried, so the panel had already been left and
  // the checks below see it rebuilt.
  EXPECT_TRUE(Shown("Type EXIT to go back to Ondascope"));
  EXPECT_EQ(machine().video().Mode(), 0x12);
  EXPECT_EQ(Buttons(p_), buttons);
  EXPECT_TRUE(playing);
}

TEST_F(Shell, TooLittleMemoryRefusesWithABoxOnThePanelAndWithoutOneOverThePicture) {
  // With L bytes in the largest block, L - (L - kShellMemoryBytes + 1) leaves kShellMemoryBytes -
  // 1, one byte short of what the shell asks for.
  void* hog = PoolAllocate(PoolLargestFree() - kShellMemoryBytes + 1);
  ASSERT_NE(hog, nullptr);
  bool ran = false;
  Interpreter([&](pc::Machine&, pc::ExecContext&) { ran = true; });
  testing_support::BoxWatcher boxes(machine());
  p_.Key('s');
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_FALSE(ran);
  EXPECT_EQ(machine().video().Mode(), 0x12);

  // Picture mode needs pool memory of its own, so the block is given back first. It is then
  // measured and taken afresh, because the largest free block has changed by then.
  PoolFree(hog);
  p_.Key('z');
  ASSERT_TRUE(coreState.pictureMode);
  hog = PoolAllocate(PoolLargestFree() - kShellMemoryBytes + 1);
  ASSERT_NE(hog, nullptr);
  p_.Key('s');
  // A tenth of a second gives a box the time to appear. The count of 1 below is still the box from
  // the panel.
  p_.RunFor(kSecond / 10);
  EXPECT_EQ(boxes.seen().size(), 1u) << "no box drawn into the picture's mode";
  EXPECT_FALSE(ran);
  EXPECT_EQ(machine().video().Mode(), 0x13);
  EXPECT_TRUE(coreState.pictureMode);
  PoolFree(hog);
}

TEST_F(Shell, FromThePictureModeExitReturnsToThePicture) {
  p_.Key('z');
  ASSERT_TRUE(coreState.pictureMode);
  Type("sexit\r");
  p_.Pass();
  EXPECT_TRUE(Shown(">exit"));
  EXPECT_TRUE(coreState.pictureMode);
  EXPECT_EQ(machine().video().Mode(), 0x13);
  EXPECT_TRUE(MouseIsHidden()) << "no planar arrow drawn into the picture";
  EXPECT_EQ(bigPsycoButton.enabledLevel, 0) << "the buttons stay disabled over the picture";
  // The second z shows that the shell kept the way back to the panel intact, including the arrow
  // that was hidden over the picture.
  p_.Key('z');
  EXPECT_EQ(machine().video().Mode(), 0x12);
  EXPECT_FALSE(MouseIsHidden());
}

TEST_F(Shell, StartUpInstallsTheBreakHandlerAndSwitchesCtrlBreakOff) {
  EXPECT_FALSE(checkBreak);
  // The reverse of the check made inside the shell: while the program itself runs, none of these
  // vectors may still point at the stub.
  for (std::uint8_t v : kRuntimeVectors) {
    EXPECT_NE(machine().vectors().Get(v), pc::Bios::kIretStub) << "vector " << int(v);
  }
  // Raising the interrupt directly runs the installed handler, which only notes the key press in
  // breakPressed.
  machine().CallInterrupt(0x1B);
  EXPECT_TRUE(breakPressed);
  EXPECT_FALSE(coreState.quitRequested) << "Ctrl-Break does not end the program";
}

}  // namespace
