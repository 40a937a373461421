// Loading from the file selector ("Load MoD", F3) and from files dropped on the window, on the
// running program: a user browses a temporary tree with keys and clicks while the music plays.
#include "app/selector_loading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "app/file_list.h"
#include "app/program.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "gfx/virtual_screen.h"
#include "pc/chips/keyboard.h"
#include "screens/file_selector.h"
#include "screens/main_panel.h"
#include "support/archive_file.h"
#include "support/player.h"

namespace {

using testing_support::BoxWatcher;
using testing_support::Player;
using testing_support::ToneSong;
using Input = pc::MouseDriver::Input;

constexpr int kX = 60;  // the module selector's window
constexpr int kY = 520;
constexpr std::uint8_t kScanF3 = 0x3D;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanPageDown = 0x51;
constexpr std::uint8_t kScanPageUp = 0x49;

// The selector's window is open and no message box stands over it.
bool SelectorOpen() {
  if (buttonList.button == nullptr) return false;
  bool open = false;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    const Button& b = *node->button;
    if (b.caption == "OK") return false;
    open = open || (b.caption == "Ok" && b.x1 == kX + 195 && b.y1 == kY + 60);
  }
  return open;
}

// A user at the selector: each act runs once the window is open, the keys before were read
// and a little machine time has passed, at the selector loop's own delivery points.
class SelectorUser {
 public:
  using Act = std::function<void(pc::Machine&)>;
  explicit SelectorUser(pc::Machine& machine)
      : machine_(machine),
        timer_(machine.scheduler().Add("selector user", pc::Scheduler::Kind::kHostInput,
                                       [this](pc::TimeNs) { Look(); })) {
    Rearm();
  }
  ~SelectorUser() { machine_.scheduler().Remove(timer_); }
  SelectorUser(const SelectorUser&) = delete;
  SelectorUser& operator=(const SelectorUser&) = delete;

  void Then(Act act) { acts_.push_back(Step{std::move(act), false}); }
  void Key(std::uint8_t character, std::uint8_t scan) {
    Then([=](pc::Machine& m) { m.keyboard().Push(character, scan); });
  }
  void Extended(std::uint8_t scan) { Key(0, scan); }
  // The button is held a while, as a hand does: the list reacts while it is down.
  void Click(int x, int y) {
    Then([=](pc::Machine& m) {
      // Far from the press before: no double click.
      mouseState.lastPressTime = m.bios().Ticks() - 2u * mouseState.doubleClickTicks;
      m.mouse().Deliver(Input::MoveTo(x, y));
      m.mouse().Deliver(Input::Press(pc::MouseDriver::kLeft));
    });
    Release();
  }
  // A touchpad's tap: the press and its release before the selector's next look.
  void Tap(int x, int y) {
    Then([=](pc::Machine& m) {
      mouseState.lastPressTime = m.bios().Ticks() - 2u * mouseState.doubleClickTicks;
      m.mouse().Deliver(Input::MoveTo(x, y));
      m.mouse().Deliver(Input::Press(pc::MouseDriver::kLeft));
      m.mouse().Deliver(Input::Release(pc::MouseDriver::kLeft));
    });
  }
  // Two taps within the double click's interval; the window may be gone after the second.
  void DoubleTap(int x, int y) {
    Tap(x, y);
    acts_.push_back(Step{[](pc::Machine& m) {
                           m.mouse().Deliver(Input::Press(pc::MouseDriver::kLeft));
                           m.mouse().Deliver(Input::Release(pc::MouseDriver::kLeft));
                         },
                         false});
  }
  // The second press chooses; its release comes when the window may be gone.
  void DoubleClick(int x, int y) {
    Click(x, y);
    Then([](pc::Machine& m) { m.mouse().Deliver(Input::Press(pc::MouseDriver::kLeft)); });
    acts_.push_back(Step{
        [](pc::Machine& m) { m.mouse().Deliver(Input::Release(pc::MouseDriver::kLeft)); }, true});
  }
  // Nothing is done until `done` holds (a long folder read, say: keys typed meanwhile are
  // flushed with the keyboard buffer); the wait does not count as idle.
  void Until(std::function<bool(pc::Machine&)> done) {
    waits_.emplace_back(taken_ + acts_.size(), std::move(done));
  }
  void Release() {
    Then([](pc::Machine& m) { m.mouse().Deliver(Input::Release(pc::MouseDriver::kLeft)); });
  }
  // What the screen shows at this point.
  void Snapshot() {
    Then([this](pc::Machine& m) { shots_.emplace_back(m.vga()); });
  }
  const std::vector<testing_support::PlaneSnapshot>& shots() const { return shots_; }
  // Every act was taken and the window closed by them (not by the guard against a hang).
  bool Done() const { return acts_.empty() && !forcedClose_; }

 private:
  // Longer than a pass of the selector's loop with the spectrum's wait in it: a key typed while
  // a folder is read is flushed with the keyboard buffer.
  static constexpr pc::TimeNs kEvery = 80'000'000;
  void Look() {
    const bool ready = SelectorOpen() && !machine_.keyboard().HasKey();
    if (!waits_.empty() && waits_.front().first == taken_) {
      if (!ready || !waits_.front().second(machine_)) return Rearm();
      waits_.pop_front();
    }
    if (!acts_.empty() && (ready || acts_.front().anytime)) {
      Act act = std::move(acts_.front().act);
      acts_.pop_front();
      ++taken_;
      act(machine_);
      idleLooks_ = 0;
    } else if (ready && ++idleLooks_ > kIdleLooks) {
      forcedClose_ = true;
      machine_.keyboard().Push(0x1B, pc::scan::kEsc);
    }
    Rearm();
  }
  void Rearm() { machine_.scheduler().Arm(timer_, machine_.clock().Now() + kEvery); }

  pc::Machine& machine_;
  pc::Scheduler::TimerId timer_;
  static constexpr int kIdleLooks = 20;
  struct Step {
    Act act;
    bool anytime;  // also with the window closed
  };
  std::deque<Step> acts_;
  std::size_t taken_ = 0;  // acts done so far
  std::deque<std::pair<std::size_t, std::function<bool(pc::Machine&)>>> waits_;
  int idleLooks_ = 0;
  bool forcedClose_ = false;
  std::vector<testing_support::PlaneSnapshot> shots_;
};

// A list row's middle (row 0..13).
int RowY(int row) {
  return kY + 70 + 14 * row;
}

class SelectorLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    player_.Write("MUSIC/A.MOD", ToneSong({{428, 339, 285, 214}}));
    player_.Write("MUSIC/SUB/B.MOD", ToneSong({{214, 285, 339, 428}}));
    player_.Write("MUSIC/LONGNAME.DIR/C.MOD", ToneSong({{320, 320, 320, 320}}));
    player_.t().root().Write("MUSIC/NOTES.TXT", std::string("Not a module at all."));
    player_.Write("MUSIC/EMPTY/README", ToneSong({{428, 428, 428, 428}}));
    player_.Start({"C:\\MUSIC\\A.MOD"});
    player_.RunFor(200'000'000);
  }
  void OpenWithF3() { player_.Key(0, kScanF3); }

  Player player_;
  BoxWatcher boxes_{player_.machine()};
  SelectorUser user_{player_.machine()};
};

TEST_F(SelectorLoading, EscLeavesThePlayingSongAndGivesTheMaskBack) {
  ASSERT_TRUE(playing);
  ASSERT_EQ(moduleMask, "C:\\MUSIC\\*.mod");
  const std::uint32_t ticks = sequencer.tickCount;
  coreState.openDialog = 4;  // as if the configuration dialog were open
  const testing_support::PlaneSnapshot before(player_.machine().vga());
  // Into a folder first: Esc gives back the mask from before.
  user_.Snapshot();
  user_.Then([](pc::Machine&) { EXPECT_EQ(coreState.openDialog, 0); });
  user_.Extended(kScanDown);
  user_.Extended(kScanDown);
  user_.Key(0x0D, pc::scan::kEnter);
  user_.Key(0x1B, pc::scan::kEsc);
  OpenWithF3();
  ASSERT_TRUE(user_.Done());

  EXPECT_EQ(moduleMask, "C:\\MUSIC\\*.mod");
  EXPECT_TRUE(playing);
  EXPECT_EQ(coreState.currentFileName, "A.MOD");
  EXPECT_GT(sequencer.tickCount, ticks) << "the music went on";
  EXPECT_EQ(settings.loopSong, 0) << "the loop switch is given back";
  EXPECT_EQ(scrollTop, 330) << "the view went down to the dialog area";
  // The window was there: frame, path line, list, drive column; now it is gone.
  const testing_support::PlaneSnapshot& open = user_.shots().at(0);
  EXPECT_EQ(open.PixelIndex(kX, kY + 100), 0) << "black outline";
  EXPECT_EQ(open.PixelIndex(kX + 2, kY + 100), 5) << "frame";
  EXPECT_EQ(open.PixelIndex(kX + 10, kY + 100), 4) << "window";
  EXPECT_EQ(open.PixelIndex(kX + 270, kY + 22), 7) << "path line";
  EXPECT_EQ(open.PixelIndex(kX + 212, kY + 146 + 14 + 1), 7) << "drive B:'s row";
  // What the window covered is drawn again as it was (but where the pointer now rests).
  int same = 0;
  for (int y = kY; y <= kY + 280; ++y) {
    for (int x = kX; x <= kX + 295; ++x) same += before.PixelIndex(x, y) == player_.Pixel(x, y);
  }
  EXPECT_GT(same, 296 * 281 * 99 / 100);
  EXPECT_EQ(loadModButton.latched, false);
  EXPECT_EQ(coreState.openDialog, 0);
}

TEST_F(SelectorLoading, KeysBrowseIntoATwelveCharacterFolderAndEnterChoosesAFile) {
  // The list: ..\ empty\ longname.dir sub\ a.mod — the 12-character folder has no room for
  // its backslash and is entered all the same.
  user_.Extended(kScanDown);
  user_.Extended(kScanDown);
  user_.Key(0x0D, pc::scan::kEnter);
  // ..\ c.mod
  user_.Extended(kScanDown);
  user_.Key(0x0D, pc::scan::kEnter);
  OpenWithF3();
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(coreState.currentFileName, "C.MOD");
  EXPECT_TRUE(playing);
  EXPECT_EQ(moduleMask, "C:\\MUSIC\\longname.dir\\*.MOD");
  EXPECT_FALSE(coreState.loadFailed);
  // The file list is not changed by a choice in the selector.
  EXPECT_EQ(fileList.count, 1);

  // Next time the list opens where it was left; the parent entry goes up again.
  user_.Extended(kScanUp);
  user_.Key(0x0D, pc::scan::kEnter);  // ".."
  user_.Extended(kScanPageDown);      // the last entry: a.mod
  user_.Key(0x0D, pc::scan::kEnter);
  OpenWithF3();
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(coreState.currentFileName, "A.MOD");
  EXPECT_EQ(moduleMask, "C:\\MUSIC\\LONGNAME.DIR\\..\\*.MOD");
}

TEST_F(SelectorLoading, OkOnTheParentGoesUpAndCancelGivesTheMaskBack) {
  user_.Extended(kScanDown);
  user_.Key(0x0D, pc::scan::kEnter);  // empty\: no subfolders, no modules, only its parent
  user_.Extended(kScanDown);
  user_.Snapshot();
  user_.Click(kX + 230, kY + 72);   // "Ok" on "..\": up again
  user_.Click(kX + 230, kY + 110);  // "Cancel"
  OpenWithF3();
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(moduleMask, "C:\\MUSIC\\*.mod");
  EXPECT_EQ(coreState.currentFileName, "A.MOD");
  EXPECT_FALSE(MouseEventPending()) << "the closing click reached nothing else";
  // In the empty folder only one row held an entry; the highlight stayed on it.
  const testing_support::PlaneSnapshot& shot = user_.shots().at(0);
  EXPECT_NE(shot.PixelIndex(kX + 25, RowY(0)), 7) << "the highlighted parent entry";
  EXPECT_EQ(shot.PixelIndex(kX + 25, RowY(1)), 7);
}

TEST_F(SelectorLoading, OkOnAnEmptyListReadsTheSameFolderAgain) {
  // Files only: the empty folder's list is empty.
  ShortString mask = "C:\\MUSIC\\EMPTY\\*.mod";
  ShortString result;
  user_.Key(0x0D, pc::scan::kEnter);
  user_.Snapshot();
  user_.Key(0x0D, pc::scan::kEnter);
  user_.Key(0x1B, pc::scan::kEsc);
  EXPECT_FALSE(FileSelector(kX, kY, mask, result, 0x20));
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(mask, "C:\\MUSIC\\EMPTY\\*.mod");
  EXPECT_TRUE(boxes_.seen().empty()) << "the folder reads without error";
  EXPECT_EQ(user_.shots().at(0).PixelIndex(kX + 25, RowY(1)), 7) << "no entry";
}

TEST_F(SelectorLoading, ADoubleClickOnAFileLoadsIt) {
  user_.DoubleClick(kX + 60, RowY(3));  // sub\ : entered
  user_.DoubleClick(kX + 60, RowY(1));  // b.mod
  player_.Click(480, 664);              // "Load MoD"
  player_.RunFor(100'000'000);
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(coreState.currentFileName, "B.MOD");
  EXPECT_TRUE(playing);

  // From the key, the main loop's mouse step comes after: the double click must not reach it.
  user_.DoubleClick(kX + 60, RowY(0));  // ..\ : up
  user_.DoubleClick(kX + 60, RowY(4));  // a.mod
  LoadFromSelector();
  EXPECT_FALSE(mouseState.doubleClicked) << "the double click is used up";
  EXPECT_FALSE(mouseState.pressed);
  player_.RunFor(100'000'000);
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(coreState.currentFileName, "A.MOD");
}

// Taps as a touchpad gives them: each press is released before the selector looks.
TEST_F(SelectorLoading, ATapMovesTheHighlightAndADoubleTapLoads) {
  user_.Tap(kX + 60, RowY(3));  // sub\ highlighted
  user_.Key(0x0D, pc::scan::kEnter);
  user_.DoubleTap(kX + 60, RowY(1));  // b.mod
  OpenWithF3();
  player_.RunFor(100'000'000);
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(coreState.currentFileName, "B.MOD");
  EXPECT_TRUE(playing);
}

TEST_F(SelectorLoading, ADriveWithoutADiskIsReportedAndAnotherCanBeChosen) {
  user_.Click(kX + 205, kY + 150);  // A:
  user_.Click(kX + 205, kY + 150);  // again: its last listing failed, so it is read again
  user_.Click(kX + 205, kY + 178);  // C: the root's current folder
  user_.Snapshot();
  user_.Key(0x1B, pc::scan::kEsc);
  OpenWithF3();
  ASSERT_TRUE(user_.Done());
  ASSERT_EQ(boxes_.seen().size(), 2u);
  EXPECT_EQ(moduleMask, "C:\\MUSIC\\*.mod");
  // C: is inverted in the drive column: black behind a light letter.
  const testing_support::PlaneSnapshot& shot = user_.shots().at(0);
  EXPECT_EQ(shot.PixelIndex(kX + 197, kY + 146 + 28), 0);
  EXPECT_EQ(shot.PixelIndex(kX + 197, kY + 146), 7) << "A: is not inverted";
}

TEST_F(SelectorLoading, TheSpectrumMovesWhileTheSelectorIsOpen) {
  settings.spectrumOn = 1;
  user_.Snapshot();
  for (int i = 0; i < 5; ++i) user_.Then([](pc::Machine&) {});
  user_.Snapshot();
  user_.Key(0x1B, pc::scan::kEsc);
  OpenWithF3();
  ASSERT_TRUE(user_.Done());
  const auto& a = user_.shots().at(0);
  const auto& b = user_.shots().at(1);
  int changed = 0;
  for (int y = 340; y < 478; ++y) {
    for (int x = 64; x < 576; ++x) changed += a.PixelIndex(x, y) != b.PixelIndex(x, y);
  }
  EXPECT_GT(changed, 0) << "the bars moved between the two pictures";
}

// The list block comes after the window's four buttons: with room for the list alone (the check
// before the window passes) the selector is refused with the message, and nothing is lost.
TEST_F(SelectorLoading, RoomForTheListButNotForItAndTheButtonsIsRefused) {
  const auto registered = [] {
    int n = 0;
    for (ButtonList* node = &buttonList; node != nullptr; node = node->next) ++n;
    return n;
  };
  const int before = registered();
  for (const std::size_t spare : {std::size_t{0}, std::size_t{40}, std::size_t{63}}) {
    SCOPED_TRACE(spare);
    void* hog = PoolAllocate(PoolLargestFree() - kSelectorListBytes - spare);
    ASSERT_NE(hog, nullptr);
    const std::size_t seen = boxes_.seen().size();
    OpenWithF3();
    PoolFree(hog);
    EXPECT_EQ(boxes_.seen().size(), seen + 1) << "\"Sorry, not enough memory.\"";
    EXPECT_EQ(registered(), before);
    EXPECT_EQ(moduleMask, "C:\\MUSIC\\*.mod");
    EXPECT_TRUE(playing);
  }
}

TEST_F(SelectorLoading, F3IsIgnoredOverThePicture) {
  coreState.pictureMode = true;
  OpenWithF3();
  EXPECT_FALSE(SelectorOpen());
  coreState.pictureMode = false;
}

TEST_F(SelectorLoading, OneDroppedFileLoadsSeveralBecomeTheList) {
  settings.defectivePolicy = 0;  // skip what does not load, without asking
  const auto& root = player_.t().root().path();
  player_.machine().dos().DropFiles({root / "MUSIC" / "SUB" / "B.MOD"});
  player_.Pass();
  EXPECT_EQ(coreState.currentFileName, "B.MOD");
  EXPECT_TRUE(playing);
  EXPECT_EQ(fileList.count, 1) << "one file leaves the list alone";
  EXPECT_EQ(moduleMask, "C:\\MUSIC\\SUB\\*.mod") << "as if chosen in the selector";

  player_.machine().dos().DropFiles({root / "MUSIC" / "NOTES.TXT",
                                     root / "MUSIC" / "LONGNAME.DIR" / "C.MOD",
                                     root / "MUSIC" / "A.MOD", "/nowhere/at/all.mod"});
  player_.Pass();
  EXPECT_EQ(fileList.count, 3) << "a file outside every drive is left out";
  EXPECT_EQ(fileList.current, 2) << "the text file did not load";
  EXPECT_EQ(coreState.currentFileName, "C.MOD");
  EXPECT_TRUE(playing);
  EXPECT_EQ(FileListPath(3), "C:\\MUSIC\\A.MOD");
  EXPECT_EQ(nextFileButton.enabledLevel, 1);
}

TEST_F(SelectorLoading, ADropWaitsWhileTheSelectorIsOpen) {
  const auto& root = player_.t().root().path();
  user_.Then([&root](pc::Machine& m) { m.dos().DropFiles({root / "MUSIC" / "SUB" / "B.MOD"}); });
  user_.Then([](pc::Machine&) {
    EXPECT_EQ(coreState.currentFileName, "A.MOD") << "not while the selector is open";
  });
  user_.Key(0x1B, pc::scan::kEsc);
  OpenWithF3();
  ASSERT_TRUE(user_.Done());
  EXPECT_EQ(coreState.currentFileName, "B.MOD") << "taken once the window closed";
}

// An archive is a folder to the selector: Enter goes into it, and a module in it loads.
TEST(SelectorLoadingArchive, EnterGoesIntoAZipAndLoadsAModuleFromIt) {
  Player player;
  player.Write("MUSIC/A.MOD", ToneSong({{428, 339, 285, 214}}));
  testing_support::WriteArchive(player.t().root().path() / "MUSIC/songs.zip",
                                testing_support::ArchiveKind::kZip,
                                {{"x.mod", ToneSong({{214, 285, 339, 428}}).Bytes()},
                                 {"y.mod", ToneSong({{320, 320, 320, 320}}).Bytes()},
                                 {"read.me", {}}});
  player.Start({"C:\\MUSIC\\A.MOD"});
  player.RunFor(200'000'000);
  SelectorUser user(player.machine());
  // ..\ songs.zip\ a.mod
  user.Extended(kScanDown);
  user.Key(0x0D, pc::scan::kEnter);
  // ..\ x.mod y.mod
  user.Extended(kScanDown);
  user.Extended(kScanDown);
  user.Key(0x0D, pc::scan::kEnter);
  player.Key(0, kScanF3);
  ASSERT_TRUE(user.Done());
  EXPECT_EQ(coreState.currentFileName, "Y.MOD");
  EXPECT_TRUE(playing);
  EXPECT_FALSE(coreState.loadFailed);
  EXPECT_EQ(moduleMask, "C:\\MUSIC\\songs.zip\\*.MOD");
}

// A folder of 1,200 modules: Page Down reaches the last, Enter plays it.
TEST(SelectorLoadingLongFolder, PageDownReachesTheLastOfTwelveHundred) {
  Player player;
  const std::vector<std::uint8_t> junk(64, 0);
  for (int i = 0; i < 1199; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BIG/S%04d.MOD", i);
    player.t().root().Write(name, junk);
  }
  player.Write("BIG/S1199.MOD", ToneSong({{428, 339, 285, 214}}));
  player.Start({});
  moduleMask = "C:\\BIG\\*.mod";
  SelectorUser user(player.machine());
  for (int i = 0; i < 90; ++i) user.Extended(kScanPageDown);
  user.Snapshot();
  user.Key(0x0D, pc::scan::kEnter);
  player.Key(0, kScanF3);
  ASSERT_TRUE(user.Done());
  EXPECT_EQ(coreState.currentFileName, "S1199.MOD");
  EXPECT_TRUE(playing);
  // The thumb stands at the bottom of the track, two pixels high (ending at 245).
  const auto& shot = user.shots().at(0);
  EXPECT_EQ(shot.PixelIndex(kX + 167, kY + 243), 0) << "its outline";
  EXPECT_EQ(shot.PixelIndex(kX + 167, kY + 244), 4) << "the thumb";
  EXPECT_EQ(shot.PixelIndex(kX + 167, kY + 240), 5) << "the track above it";
}

// The file chosen is gone (or no longer a file) since the selector listed it: the load's own
// failure, as for any file that cannot be opened: the song stops, no module, the transport
// greyed, no box; the program says why on the host's standard error.
std::vector<std::pair<std::string, std::uint8_t>> reads;
void RecordRead(std::string_view path) {
  reads.emplace_back(path, loadError);
}

TEST_F(SelectorLoading, AFileGoneSinceItWasListedStopsTheSongAndLoadsNothing) {
  enum class Gone { kDeleted, kFolder, kDanglingLink };
  for (const Gone gone : {Gone::kDeleted, Gone::kFolder, Gone::kDanglingLink}) {
    player_.Write("MUSIC/SUB/B.MOD", ToneSong({{214, 285, 339, 428}}));
    if (!playing) LoadFile("C:\\MUSIC\\A.MOD");
    ASSERT_TRUE(playing);
    reads.clear();
    startRequest.moduleRead = RecordRead;
    const auto b = player_.t().root().path() / "MUSIC" / "SUB" / "B.MOD";
    user_.Extended(kScanDown);
    user_.Extended(kScanDown);
    user_.Extended(kScanDown);
    user_.Key(0x0D, pc::scan::kEnter);  // sub\: ..\ b.mod
    user_.Extended(kScanDown);
    user_.Then([&](pc::Machine&) {
      std::filesystem::remove(b);
      if (gone == Gone::kFolder) std::filesystem::create_directory(b);
      if (gone == Gone::kDanglingLink) std::filesystem::create_symlink(b.string() + ".old", b);
    });
    user_.Key(0x0D, pc::scan::kEnter);
    OpenWithF3();
    startRequest.moduleRead = nullptr;
    ASSERT_TRUE(user_.Done());
    EXPECT_FALSE(playing);
    EXPECT_FALSE(coreState.moduleLoaded);
    EXPECT_TRUE(coreState.loadFailed);
    EXPECT_LE(playButton.enabledLevel, 0) << "the transport is greyed";
    EXPECT_EQ(coreState.currentFileName, "B.MOD");
    EXPECT_TRUE(boxes_.seen().empty()) << "a file that cannot be opened is not asked about";
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].first, "C:\\MUSIC\\SUB\\B.MOD");
    EXPECT_EQ(reads[0].second, load_error::kFileNotFound);
    std::filesystem::remove(b);
    moduleMask = "C:\\MUSIC\\*.mod";
    ResetSelectorLoading();
  }
}

// A folder of 100,000 entries: all of them listed, sorted, paged and the first chosen, the
// list block grown in the machine's memory pool; the scroll bar's thumb at its smallest.
TEST(SelectorLoadingHugeFolder, AHundredThousandEntriesListSortAndPage) {
  Player player;
  const auto folder = player.t().root().path() / "HUGE";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 100'000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "M%05d.MOD", 99'999 - i);
    std::FILE* file = std::fopen((folder / name).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  player.Write("HUGE/A.MOD", ToneSong({{428, 339, 285, 214}}));
  player.Start({});
  moduleMask = "C:\\HUGE\\*.mod";
  SelectorUser user(player.machine());
  BoxWatcher boxes(player.machine());
  // Read, sorted and drawn: the first row is highlighted.
  user.Until(
      [](pc::Machine& m) { return testing_support::PixelIndex(m.vga(), kX + 25, RowY(0)) != 7; });
  user.Snapshot();
  for (int i = 0; i < 3; ++i) user.Extended(kScanPageDown);
  user.Snapshot();
  for (int i = 0; i < 4; ++i) user.Extended(kScanPageUp);
  user.Extended(kScanUp);
  user.Extended(kScanDown);  // past "..\"
  user.Key(0x0D, pc::scan::kEnter);
  player.Key(0, kScanF3);
  EXPECT_TRUE(boxes.seen().empty()) << "no box: the folder read whole";
  ASSERT_TRUE(user.Done());
  EXPECT_EQ(coreState.currentFileName, "A.MOD") << "the first of the sorted list";
  EXPECT_TRUE(playing);
  std::size_t top = 0;
  std::size_t row = 0;
  GetSelectorPosition(top, row);
  EXPECT_EQ(top, 1u);
  EXPECT_EQ(row, 1u);
  // At the top the thumb is two pixels high, just below the up arrow; three pages on it has
  // hardly moved, so the list was not cut to what one block of 400 holds.
  const auto& first = user.shots().at(0);
  EXPECT_EQ(first.PixelIndex(kX + 167, kY + 76), 4) << "the thumb";
  EXPECT_EQ(first.PixelIndex(kX + 167, kY + 80), 5) << "the track below it";
  const auto& paged = user.shots().at(1);
  EXPECT_EQ(paged.PixelIndex(kX + 167, kY + 76), 4)
      << "42 entries of 100,002 move it less than a pixel";
}

// A device whose blocks never come (a card answering on another DMA channel than the one
// programmed, say) must not hold the main loop: each pass shows silence after a bounded wait,
// and Esc is still read.
TEST(SelectorLoadingStuckDevice, TheMainLoopGoesOnWithoutBlocks) {
  Player player;
  player.Write("A.MOD", ToneSong({{428, 339, 285, 214}}));
  player.Start({"C:\\A.MOD"});
  ASSERT_TRUE(playing);
  StopPlayback();
  playing = true;  // the engine believes it plays; no block interrupt comes
  const pc::TimeNs start = player.machine().clock().Now();
  for (int i = 0; i < 5; ++i) player.Pass();
  const pc::TimeNs took = player.machine().clock().Now() - start;
  EXPECT_LT(took, pc::kNsPerSecond) << "a few BIOS ticks a pass at most";
  player.Key(0x1B, pc::scan::kEsc);
  EXPECT_TRUE(coreState.quitRequested);
  playing = false;
}

// A real card whose blocks never come: it answers on DMA 3 while the program, which finds only
// the first channels, programs DMA 1. Help (F1, and F1 again), the selector (F3, Esc) open and
// close within seconds of machine time; each step of the scroll used to wait out thousands of
// halts, a BIOS tick each.
TEST(SelectorLoadingStuckDevice, TheDialogsOpenAndCloseOnACardThatGivesNoBlocks) {
  pc::SoundBlasterConfig card;
  card.model = pc::SoundBlasterModel::kSb;
  card.dma8 = 3;
  Player player(card);
  player.Write("A.MOD", ToneSong({{428, 339, 285, 214}}));
  startRequest.playDevice = SoundBlaster;
  player.Start({"C:\\A.MOD"});
  startRequest = StartRequest{};
  ASSERT_TRUE(playing);
  ASSERT_EQ(playback.startedDevice, SoundBlaster);
  const pc::TimeNs start = player.machine().clock().Now();
  player.Key(0, pc::scan::kF1);
  EXPECT_EQ(coreState.openDialog, kHelpDialog);
  EXPECT_EQ(scrollTop, 330);
  player.Key(0, pc::scan::kF1);
  EXPECT_EQ(coreState.openDialog, kNoDialog);
  SelectorUser user(player.machine());
  user.Key(0x1B, pc::scan::kEsc);
  player.Key(0, kScanF3);
  EXPECT_TRUE(user.Done());
  EXPECT_LT(player.machine().clock().Now() - start, 30 * pc::kNsPerSecond);
}

}  // namespace
