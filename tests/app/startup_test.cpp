// The program from start to end on a machine: start-up, the main loop, Esc, the exit text.
#include <gtest/gtest.h>

#include "app/program.h"
#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/resident.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "pc/chips/keyboard.h"
#include "screens/help_viewer.h"
#include "support/mod_file.h"
#include "support/program_file.h"
#include "support/test_machine.h"
#include "widgets/buttons.h"

namespace {

using testing_support::TestMachine;

std::vector<std::string> ExitLines() {
  return std::vector<std::string>(std::begin(kExitText), std::end(kExitText));
}

// The keys are queued before Run, since Run returns only when the program has ended. The main loop
// finds Esc waiting and leaves.
TEST(Startup, RunsToLeaveProgramAndEndsWithCodeZero) {
  TestMachine t;
  t.root().Write("SONG.MOD", testing_support::ModFile{}.Bytes());
  t.SetProgram({"C:\\SONG.MOD"});
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);
  // Each vector takes four bytes, so vector 81h lies at 0x81 * 4 = 0x204.
  const std::uint32_t vector81 = t.machine().memory().Read32(0x204);

  EXPECT_EQ(t.machine().Run(ProgramMain), 0);
  EXPECT_EQ(t.lines(), ExitLines());
  EXPECT_EQ(coreState.currentFileName, "SONG.MOD");
  EXPECT_TRUE(coreState.quitRequested);
  EXPECT_EQ(module.patternData, nullptr) << "the module is freed after the loop";
  EXPECT_EQ(t.machine().memory().Read32(0x204), vector81) << "vector 81h given back";
  EXPECT_EQ(t.machine().video().Mode(), 3);
  EXPECT_EQ(t.machine().vga().crtc().StartAddress(), 0);
  EXPECT_EQ(t.machine().mouse().EventMask(), 0) << "no mouse events after the exit";
  // The module and the scope buffer are given back; the registered buttons' list nodes and the
  // help pages stay until the run-time environment frees the heap as the program ends.
  std::size_t keptBytes = 0;
  // The count starts after buttonList itself, which is not on the heap. The total is compared for
  // equality, so a leaked block fails the test just as a block freed too early does.
  for (ButtonList* node = buttonList.next; node != nullptr; node = node->next) {
    keptBytes += sizeof(ButtonList);
  }
  for (const HelpPage* page = helpPages.first; page != nullptr; page = page->next) {
    keptBytes += sizeof(HelpPage) + page->size;
  }
  EXPECT_EQ(t.machine().dos().memory().Used(), keptBytes);

  // A second run on the same machine starts as cleanly as the first.
  t.machine().keyboard().Push('q', 0x10);
  // The second run begins with the globals the first one left behind, quitRequested still true
  // among them, so start-up cannot rely on their initial values.
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);
  EXPECT_EQ(t.machine().Run(ProgramMain), 0);
}

TEST(Startup, WithoutAMouseDriverItSaysSoWaitsForReturnAndRuns) {
  // The second argument leaves out the mouse driver; the memory is 16 MB.
  TestMachine t(16u << 20, false);
  t.SetProgram({});
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);  // not Return: the wait goes on
  t.machine().keyboard().Push(0x0D, pc::scan::kEnter);
  // Return has ended the wait by now, and this Esc is the one that ends the main loop.
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);
  EXPECT_EQ(t.machine().Run(ProgramMain), 0);
  std::vector<std::string> expected{"Mouse driver not found. Press Return to continue."};
  for (const std::string& line : ExitLines()) expected.push_back(line);
  EXPECT_EQ(t.lines(), expected);
}

TEST(Startup, SecondCopyStopsAtTheResidentMark) {
  TestMachine t;
  t.SetProgram({});
  // The test plays the first copy by writing its mark, E3E3:E3E3, into vector 81h. The second copy
  // ends with code 0 and without the exit text, and it must not give back a vector it never took.
  t.machine().memory().Write32(0x204, 0xE3E3E3E3);
  EXPECT_EQ(t.machine().Run(ProgramMain), 0);
  EXPECT_EQ(t.lines(), (std::vector<std::string>{"", "Ondascope is already installed.",
                                                 "Type EXIT to go back to Ondascope.", ""}));
  EXPECT_EQ(t.machine().memory().Read32(0x204), 0xE3E3E3E3u) << "the first copy keeps its mark";
}

TEST(Startup, WithoutItsHelpTheProgramFailsGivesVector81hBackAndStartsAgainOnceItIsThere) {
  TestMachine t;
  t.SetProgram({});
  const auto withHelp = testing_support::ProgramFixtureBytes();
  // Read before either run, so that the failed start can be compared with the untouched vector.
  const std::uint32_t vector81 = t.machine().memory().Read32(0x204);
  // The image alone, as a program file that lost what the build appended.
  t.root().Write("ONDASCOP.EXE",
                 std::vector<std::uint8_t>(withHelp.begin(), withHelp.begin() + 16));
  EXPECT_EQ(t.machine().Run(ProgramMain), 1) << "a program that cannot start has failed";
  EXPECT_EQ(t.lines(), std::vector<std::string>{kHelpNotFoundText});
  EXPECT_EQ(t.machine().memory().Read32(0x204), vector81);
  EXPECT_EQ(t.machine().video().Mode(), 3) << "stopped before the panel";

  t.root().Write("ONDASCOP.EXE", withHelp);
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);
  EXPECT_EQ(t.machine().Run(ProgramMain), 0);
  // The machine's lines add up over both runs: one for the missing help from the first, then the
  // exit text of the second.
  EXPECT_EQ(t.lines().size(), 1 + std::size(kExitText));
}

// Stopping for lack of memory does not go through the normal exit, so the vector has to be given
// back on that path too. Each case runs in place of ProgramMain and takes the mark before it runs
// out.
TEST(Startup, RunningOutOfMemoryAfterTheResidentMarkGivesVector81hBack) {
  struct Case {
    const char* what;
    void (*run)();
  };
  const Case cases[] = {
      {"the memory pool (the scope buffer's allocation)",
       [] {
         ResidentCheck();
         // One byte more than the largest free block can never be met, so this call stops the
         // program.
         PoolAllocateOrStop(PoolLargestFree() + 1);
       }},
      {"conventional memory (the sound buffer's)",
       [] {
         ResidentCheck();
         // Blocks are taken until 0 reports that none is left, which leaves nothing for the sound
         // buffer.
         while (AllocateConventional(0x100) != 0) {
         }
         AllocateSoundBuffer();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    const std::uint32_t vector81 = t.machine().memory().Read32(0x204);
    EXPECT_EQ(t.machine().Run(c.run), 203);
    EXPECT_EQ(t.lines(), std::vector<std::string>{"Runtime error 203: out of memory."});
    EXPECT_EQ(t.machine().memory().Read32(0x204), vector81);
  }
}

// A refused module is no reason to stop: the program goes on to the main loop with nothing loaded
// and still ends with code 0.
TEST(Startup, ModuleThatFailsToLoadIsNotKept) {
  TestMachine t;
  t.root().Write("BAD.MOD", std::string("not a module"));
  t.SetProgram({"C:\\BAD.MOD"});
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);  // "Load anyway?" no
  t.machine().keyboard().Push(0x1B, pc::scan::kEsc);
  EXPECT_EQ(t.machine().Run(ProgramMain), 0);
  EXPECT_FALSE(coreState.moduleLoaded);
  EXPECT_TRUE(coreState.loadFailed);
}

// -1 lies outside the range of a device number, so "nothing refused" cannot be mistaken for device
// 0.
int refusedDevice = -1;
void NoteRefused(std::uint8_t device) {
  refusedDevice = device;
}

TEST(Startup, PlaysTheCommandLineModuleOnTheRequestedDeviceAndStopsAtTheEnd) {
  struct Case {
    // An empty device or rate means the command line did not ask for one, and the program keeps
    // its default.
    std::optional<std::uint8_t> device;
    std::optional<std::uint16_t> rate;
    pc::SoundBlasterModel card;
    std::uint8_t playedOn;
    // The rate the hardware can really produce. A request for 44,100 Hz becomes 1,193,182 / 27 =
    // 44,191 from the timer and 1,000,000 / 23 = 43,478 on the Sound Blaster; the default of
    // 18,078 is 1,193,182 / 66.
    std::uint16_t rateAfter;
    int refused;  // what the host heard of, or -1
  };
  using pc::SoundBlasterModel;
  const Case cases[] = {
      {std::nullopt, std::nullopt, SoundBlasterModel::kSb16, PcSpeaker, 18078, -1},
      {LptDac, 44100, SoundBlasterModel::kSb16, LptDac, 44191, -1},
      {Sb16Stereo, 44100, SoundBlasterModel::kSb16, Sb16Stereo, 43478, -1},
      // Refused as the Play Device dialog refuses it: no card, or one without the SB 16's DSP.
      {SoundBlaster, std::nullopt, SoundBlasterModel::kNone, PcSpeaker, 18078, SoundBlaster},
      {Sb16Mono, std::nullopt, SoundBlasterModel::kSbPro, PcSpeaker, 18078, Sb16Mono},
  };
  for (const Case& c : cases) {
    TestMachine t(16u << 20, true, pc::SoundBlasterConfig{c.card});
    testing_support::ModFile song;
    song.samples[0].lengthWords = 100;
    t.root().Write("SONG.MOD", song.Bytes());
    t.SetProgram({"C:\\SONG.MOD"});
    // Playing takes over the timer interrupt, so the BIOS handler is noted here and must be back
    // after the run.
    const pc::FarPtr biosTimer = t.machine().vectors().Get(8);
    int lptFrames = 0;
    t.machine().lpt1Dac().tap().SetSink([&lptFrames](pc::TimeNs, auto) { ++lptFrames; });
    refusedDevice = -1;
    // startRequest is global and read during start-up, so it is set before Run and cleared
    // afterwards to keep it out of later cases and tests.
    startRequest = StartRequest{c.device, c.rate, NoteRefused};
    t.machine().keyboard().Push(0x1B, pc::scan::kEsc);
    EXPECT_EQ(t.machine().Run(ProgramMain), 0);
    startRequest = StartRequest{};
    EXPECT_EQ(playback.startedDevice, c.playedOn);
    EXPECT_EQ(settings.mixingRate, c.rateAfter);
    EXPECT_EQ(refusedDevice, c.refused);
    // Frames must reach the printer port's converter when that device plays, and must not when
    // another one does.
    EXPECT_EQ(lptFrames > 0, c.playedOn == LptDac);
    EXPECT_FALSE(playing) << "stopped after the loop";
    EXPECT_EQ(t.machine().vectors().Get(8), biosTimer);
    // The sink refers to lptFrames, which is destroyed before the machine because it was declared
    // later, so it is detached first.
    t.machine().lpt1Dac().tap().SetSink(nullptr);
  }
}

}  // namespace
