// The keyboard and the transport commands on the running program: keys and clicks go in as a
// user gives them, the main loop handles them, the engine's and the panel's state come out.
#include "app/transport_commands.h"

#include <gtest/gtest.h>

#include "app/file_list.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "screens/main_panel.h"
#include "support/player.h"
#include "visuals/status_panel.h"

namespace {

using testing_support::BoxWatcher;
using testing_support::Player;
using testing_support::ToneSong;

// Where a click lands on each transport button.
constexpr int kPlayX = 463, kPauseX = 530, kStopX = 597, kTopRowY = 555;
constexpr int kPreviousFileX = 455, kNextPatternX = 555, kNextFileX = 605, kBottomRowY = 595;

const testing_support::ModFile kTwoOrders = ToneSong({{428, 339, 285, 214}, {254, 190, 160, 127}});

// The centre of the voice LED: colour 11 lit, 10 unlit.
int VoiceLed(Player& p, int voice) {
  return p.Pixel(8 * VoiceLedColumn(static_cast<std::uint8_t>(voice)) + 4, kVoiceLedRow + 3);
}

// Two songs of two orders each, the first one playing.
void StartTwoSongs(Player& p) {
  p.Write("A.MOD", kTwoOrders);
  p.Write("B.MOD", kTwoOrders);
  p.Start({"C:\\A.MOD", "C:\\B.MOD"});
  ASSERT_TRUE(playing);
}

TEST(Keyboard, KeysActInEitherCaseAndMostOfThemOverThePicture) {
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "picture mode" : "panel");
    Player p;
    StartTwoSongs(p);
    coreState.pictureMode = picture;

    p.Key('l');
    EXPECT_EQ(settings.logScale, 0);
    p.Key('L');
    EXPECT_EQ(settings.logScale, 1);

    p.Key('2');  // voice 2 is engine channel 4
    EXPECT_EQ(sequencer.voiceEnabled, (std::array<std::uint8_t, 4>{1, 1, 1, 0}));
    EXPECT_EQ(VoiceLed(p, 2), picture ? 11 : 10) << "the LED is left alone over the picture";

    const std::uint16_t rate = settings.mixingRate;
    p.Key('+');
    EXPECT_GT(settings.mixingRate, rate);
    p.Key('-');
    EXPECT_LT(settings.mixingRate, rate + 1000);

    p.Key(0, pc::scan::kPageDown);
    EXPECT_EQ(SongPosition().order, 1);
    p.Key(0, pc::scan::kPageUp);
    EXPECT_EQ(SongPosition().order, 0);

    // Keys whose commands come later and keys not in the table change nothing; Z twice, F1 and
    // F3 neither stop the music nor leave the mode the test began in.
    for (const std::uint8_t key : {'s', 'S', 'z', 'Z', 'x', '5'}) p.Key(key);
    p.Key(0, pc::scan::kF1);
    // F3 opens the file selector on the panel (tests/app/selector_loading_test.cpp); over the
    // picture it is ignored.
    if (picture) p.Key(0, pc::scan::kF3);
    EXPECT_TRUE(playing);
    EXPECT_EQ(coreState.pictureMode, picture);

    p.Key(0x0D, pc::scan::kEnter);
    EXPECT_EQ(fileList.current, 2);
    EXPECT_EQ(coreState.currentFileName, "B.MOD");
    EXPECT_TRUE(playing);
    EXPECT_EQ(sequencer.voiceEnabled, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  }
}

TEST(Keyboard, MixingRateStepsAreNotMirrorImages) {
  testing_support::TestMachine t;
  playing = false;
  struct Case {
    std::uint16_t from;
    bool card;
    bool raise;
    std::uint16_t to;
  };
  for (const Case c : {
           Case{46000, false, true, 48000},  // the last raise
           Case{48000, false, true, 48000},
           Case{46001, false, true, 46001},
           Case{30000, false, true, 31000},
           Case{30001, false, true, 32001},
           Case{35000, true, true, 37000},
           Case{37000, true, false, 36000},  // a card device steps down by 1,000
           Case{37000, false, false, 35000},
           Case{35000, false, false, 34000},
           Case{3000, false, false, 2000},  // the last lower
           Case{2000, false, false, 2000},
           Case{2001, false, false, 1001},
       }) {
    settings.mixingRate = c.from;
    playback.cardDevice = c.card;
    c.raise ? RaiseMixingRate() : LowerMixingRate();
    EXPECT_EQ(settings.mixingRate, c.to) << c.from << (c.raise ? " raised" : " lowered");
  }
  playback.cardDevice = false;
}

TEST(Keyboard, RateChangedWhileStoppedIsShownAndUsedAtTheNextStart) {
  Player p;
  StartTwoSongs(p);
  p.Click(kStopX, kTopRowY);
  ASSERT_FALSE(playing);
  const std::uint16_t before = settings.mixingRate;
  p.Key('+');
  EXPECT_EQ(settings.mixingRate, before + 1000) << "the request itself, until a start";
  p.Pass();
  EXPECT_EQ(statusPanel.lastRateShown, before + 1000);
  p.Click(kPlayX, kTopRowY);
  ASSERT_TRUE(playing);
  // The speaker's timer divides 1,193,182 Hz: 19,078 Hz is asked, 19,244 Hz comes out.
  EXPECT_EQ(settings.mixingRate, 1'193'182 / (1'193'182 / (before + 1000)));
  EXPECT_EQ(playback.framesPerTick, settings.mixingRate / 50);
}

TEST(Transport, PlayPauseAndStopMoveBetweenTheStatesTheButtonsShow) {
  Player p;
  StartTwoSongs(p);
  struct Step {
    const char* what;
    int x;
    bool playing, paused, playLatched, pauseLatched;
  };
  p.RunFor(300'000'000);
  for (const Step s : {
           Step{"pause", kPauseX, false, true, true, true},
           Step{"stop while paused", kStopX, false, true, true, true},
           Step{"pause again resumes", kPauseX, true, false, true, false},
           Step{"play while playing", kPlayX, true, false, true, false},
           Step{"stop", kStopX, false, false, false, false},
           Step{"pause while stopped", kPauseX, false, false, false, false},
           Step{"play", kPlayX, true, false, true, false},
           Step{"pause", kPauseX, false, true, true, true},
           Step{"play resumes", kPlayX, true, false, true, false},
       }) {
    SCOPED_TRACE(s.what);
    const std::uint32_t ticks = sequencer.tickCount;
    p.Click(s.x, kTopRowY);
    EXPECT_EQ(playing, s.playing);
    EXPECT_EQ(coreState.paused, s.paused);
    EXPECT_EQ(playButton.latched, s.playLatched);
    EXPECT_EQ(pauseButton.latched, s.pauseLatched);
    // Only a start from the stopped state goes back to the song's beginning.
    if (std::string(s.what) == "play") {
      EXPECT_LT(sequencer.tickCount, 3u);
    } else {
      EXPECT_GE(sequencer.tickCount, ticks);
    }
    p.RunFor(100'000'000);
  }
}

TEST(Transport, PatternStepsOnlyWhilePlayingAndTheFirstOrderRestarts) {
  Player p;
  StartTwoSongs(p);
  p.RunFor(500'000'000);
  ASSERT_GT(SongPosition().row, 2);
  p.Key(0, pc::scan::kPageUp);
  EXPECT_EQ(SongPosition().order, 0);
  EXPECT_EQ(SongPosition().row, 0) << "the first order starts again";
  p.Click(kNextPatternX, kBottomRowY);
  EXPECT_EQ(SongPosition().order, 1);

  p.Click(kPauseX, kTopRowY);
  p.Key(0, pc::scan::kPageUp);
  p.Click(kNextPatternX, kBottomRowY);
  EXPECT_EQ(SongPosition().order, 1) << "paused";
  p.Click(kPlayX, kTopRowY);
  p.Click(kStopX, kTopRowY);
  p.Key(0, pc::scan::kPageDown);
  p.Key(0, pc::scan::kPageUp);
  EXPECT_EQ(SongPosition().order, 1) << "stopped";
}

TEST(Transport, NextFileAtTheLastFileOnlyStopsAndRefreshesTheButtons) {
  Player p;
  p.Write("A.MOD", kTwoOrders);
  p.Start({"C:\\A.MOD"});
  ASSERT_TRUE(playing);
  p.Key(0x0D, pc::scan::kEnter);
  EXPECT_FALSE(playing);
  EXPECT_EQ(fileList.current, 1);
  EXPECT_TRUE(coreState.moduleLoaded);
  EXPECT_FALSE(playButton.latched);
  EXPECT_EQ(nextFileButton.enabledLevel, 0);
  EXPECT_EQ(playButton.enabledLevel, 1) << "the song can be started again";
  p.Click(kPlayX, kTopRowY);
  EXPECT_TRUE(playing);
}

TEST(Transport, NextFileSkipsWhatDoesNotLoadUpToTheEndOfTheList) {
  Player p;
  p.Write("A.MOD", kTwoOrders);
  p.Write("C.MOD", kTwoOrders);
  p.t().root().Write("B.MOD", std::string("not a module"));
  p.t().root().Write("D.MOD", std::string("nor this"));
  p.Start({"C:\\A.MOD", "C:\\B.MOD", "C:\\C.MOD", "C:\\D.MOD"});
  settings.defectivePolicy = 0;  // skip always: no question
  p.Click(kNextFileX, kBottomRowY);
  EXPECT_EQ(fileList.current, 3);
  EXPECT_EQ(coreState.currentFileName, "C.MOD");
  EXPECT_TRUE(playing);
  EXPECT_EQ(previousFileButton.enabledLevel, 1);
  EXPECT_EQ(nextFileButton.enabledLevel, 1);
  p.Click(kNextFileX, kBottomRowY);
  EXPECT_EQ(fileList.current, 4) << "the index ends at the last file";
  EXPECT_FALSE(playing);
  EXPECT_FALSE(coreState.moduleLoaded);
  EXPECT_EQ(nextFileButton.enabledLevel, 0);
  // Back over the failure to the last file that loads.
  p.Click(kPreviousFileX, kBottomRowY);
  EXPECT_EQ(fileList.current, 3);
  EXPECT_TRUE(playing);
}

TEST(Transport, VoiceToggledWhileStoppedComesBackOnAtTheNextStart) {
  Player p;
  StartTwoSongs(p);
  p.Click(kStopX, kTopRowY);
  p.Key('1');
  EXPECT_EQ(sequencer.voiceEnabled[0], 0);
  EXPECT_EQ(VoiceLed(p, 1), 10);
  p.Click(403, 148);  // the "Voice 3" button: engine channel 2
  EXPECT_EQ(sequencer.voiceEnabled, (std::array<std::uint8_t, 4>{0, 0, 1, 1}));
  EXPECT_EQ(VoiceLed(p, 3), 10);
  p.Click(kPlayX, kTopRowY);
  EXPECT_EQ(sequencer.voiceEnabled, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(VoiceLed(p, 1), 11);
  EXPECT_EQ(VoiceLed(p, 3), 11);
}

TEST(Transport, PictureModeRefusedWithoutMemoryLeavesThePanelAsItWas) {
  Player p;
  StartTwoSongs(p);
  BoxWatcher boxes(p.machine());
  void* hog = PoolAllocate(PoolLargestFree() - 31000);
  ASSERT_NE(hog, nullptr);
  TogglePictureMode();
  PoolFree(hog);
  EXPECT_FALSE(coreState.pictureMode);
  ASSERT_EQ(boxes.seen().size(), 1u) << "Sorry, not enough memory.";
  EXPECT_FALSE(boxes.seen()[0].ask);
  EXPECT_EQ(playButton.enabledLevel, 1);
  EXPECT_TRUE(playing);
}

// Over the picture the loads leave the panel's buttons alone; back on the panel they show
// what holds: no transport without a module, Play latched only while the song plays.
TEST(Transport, ButtonsLeftAloneOverThePictureShowTheStateOnTheWayBack) {
  struct Case {
    const char* what;
    bool pauseFirst;
    int enters;  // Enter over the picture
    bool playing, transport, playLatched, pauseLatched, nextFile;
  };
  for (const Case c : {
           Case{"a load that fails", false, 2, false, false, false, false, false},
           Case{"paused, then a load", true, 1, true, true, true, false, true},
       }) {
    SCOPED_TRACE(c.what);
    Player p;
    p.Write("A.MOD", kTwoOrders);
    p.Write("B.MOD", kTwoOrders);
    p.t().root().Write("C.MOD", std::string("not a module"));
    p.Start({"C:\\A.MOD", "C:\\B.MOD", "C:\\C.MOD"});
    if (c.pauseFirst) p.Click(kPauseX, kTopRowY);
    TogglePictureMode();
    ASSERT_TRUE(coreState.pictureMode);
    for (int i = 0; i < c.enters; ++i) p.Key(0x0D, pc::scan::kEnter);
    p.Click(320, 250);  // any click leaves the picture
    ASSERT_FALSE(coreState.pictureMode);
    EXPECT_EQ(playing, c.playing);
    EXPECT_EQ(playButton.enabledLevel, c.transport ? 1 : 0);
    EXPECT_EQ(nextPatternButton.enabledLevel, c.transport ? 1 : 0);
    EXPECT_EQ(playButton.latched, c.playLatched);
    EXPECT_EQ(pauseButton.latched, c.pauseLatched);
    EXPECT_EQ(nextFileButton.enabledLevel, c.nextFile ? 1 : 0);
    EXPECT_EQ(previousFileButton.enabledLevel, 1);
    p.Click(kPlayX, kTopRowY);
    EXPECT_EQ(playing, c.playing) << "Play without a module starts nothing";
  }
}

TEST(MainLoop, TheSongsEndLoadsTheNextFileAndTheLastOneStops) {
  Player p;
  // One row, then a pattern break past the song's only order: the song ends at once.
  testing_support::ModFile shortSong = ToneSong({{428, 339, 285, 214}});
  shortSong.cells.push_back({0, 0, 0, 1, 428, 0xD, 0});
  p.Write("A.MOD", shortSong);
  p.Write("B.MOD", shortSong);
  p.Start({"C:\\A.MOD", "C:\\B.MOD"});
  p.RunFor(1'000'000'000);
  EXPECT_EQ(fileList.current, 2);
  EXPECT_EQ(coreState.currentFileName, "B.MOD");
  EXPECT_FALSE(playing) << "the last song has ended too";
  EXPECT_TRUE(coreState.moduleLoaded);
  EXPECT_FALSE(playButton.latched);
}

// While the button is held the click stays pending and no display takes it; the release
// switches the display under the pointer once.
TEST(MainLoop, AHeldButtonKeepsItsClickUntilTheReleaseSwitchesTheDisplay) {
  Player p;
  StartTwoSongs(p);
  p.SpaceOutPresses();
  p.Deliver(pc::MouseDriver::Input::MoveTo(80, 60));
  p.Deliver(pc::MouseDriver::Input::Press(pc::MouseDriver::kLeft));
  for (int pass = 0; pass < 3; ++pass) p.Pass();
  EXPECT_TRUE(MouseEventPending());
  EXPECT_EQ(settings.scopeOn[0], 1);
  p.Deliver(pc::MouseDriver::Input::Release(pc::MouseDriver::kLeft));
  p.Pass();
  EXPECT_FALSE(MouseEventPending());
  EXPECT_EQ(settings.scopeOn[0], 0);
  p.Pass();
  EXPECT_EQ(settings.scopeOn[0], 0);
}

}  // namespace
