// The main panel: its buttons as start-up makes them, the dispatch order, the display areas'
// strict bounds, the file buttons, the dialog area's scrolling and the dialogs' buttons.
#include "screens/main_panel.h"
#include "app/panel_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_list.h"
#include "engine/mixer.h"
#include "engine/sequencer.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/virtual_screen.h"
#include "screens/dialog_parts.h"
#include "support/player.h"

namespace {

using testing_support::BoxWatcher;
using testing_support::Player;
using Input = pc::MouseDriver::Input;

const testing_support::ModFile kSong = testing_support::ToneSong({{428, 339, 285, 214}});

// Keeps the list's order, since the start-up test compares position by position. The head holds a
// null button while the list is empty, so that case is answered first.
std::vector<Button*> Registered() {
  std::vector<Button*> out;
  if (buttonList.button == nullptr) return out;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    out.push_back(node->button);
  }
  return out;
}

TEST(MainPanel, StartUpCreatesEveryButtonInPlaceAndState) {
  struct Expect {
    Button* button;
    const char* caption;
    int x1, y1, x2, y2;
    int font;
    int enabled;  // without a module, with a Sound Blaster
  };
  const Expect table[] = {
      {&quitButton, "Quit", 1, 390, 51, 410, kFontPanel, 1},
      {&helpButton, "Help", 589, 390, 639, 410, kFontPanel, 1},
      {&voiceButtons[0], "Voice 1", 53, 140, 113, 156, kFontPanel, 1},
      {&voiceButtons[1], "Voice 2", 213, 140, 273, 156, kFontPanel, 1},
      {&voiceButtons[2], "Voice 3", 373, 140, 433, 156, kFontPanel, 1},
      {&voiceButtons[3], "Voice 4", 533, 140, 593, 156, kFontPanel, 1},
      {&loadModButton, "Load MoD", 435, 652, 525, 677, kFontPanel, 1},
      {&loadFliButton, "Load FLi", 540, 652, 625, 677, kFontPanel, 1},
      {&mixerButton, "SB MiXeR", 435, 687, 525, 712, kFontPanel, 1},
      {&adcButton, "ADC Mode", 540, 687, 625, 712, kFontPanel, 1},
      {&playDeviceButton, "Play Device", 435, 722, 525, 747, kFontPanel, 1},
      {&configButton, "Config", 540, 722, 625, 747, kFontPanel, 1},
      {&bigPsycoButton, "Big Psyco", 435, 757, 525, 782, kFontPanel, 1},
      {&shellButton, "OS Shell", 540, 757, 625, 782, kFontPanel, 1},
      {&playButton, "\x10", 430, 535, 497, 575, kFontRom8x8, 0},
      {&pauseButton, "\xB3\xB3", 497, 535, 564, 575, kFontRom8x8, 0},
      {&stopButton, "\xDB", 564, 535, 630, 575, kFontRom8x8, 0},
      {&previousFileButton, "\xB3\x11\x11", 430, 575, 480, 615, kFontRom8x8, 0},
      {&previousPatternButton, "\x11\x11", 480, 575, 530, 615, kFontRom8x8, 0},
      {&nextPatternButton, "\x10\x10", 530, 575, 580, 615, kFontRom8x8, 0},
      {&nextFileButton, "\x10\x10\xB3", 580, 575, 630, 615, kFontRom8x8, 0},
  };
  Player p;
  p.Start({});
  const std::vector<Button*> list = Registered();
  // Ends the test on a mismatch, because the loop indexes the table by list position and a longer
  // list would run past its end.
  ASSERT_EQ(list.size(), std::size(table));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Expect& e = table[i];
    const Button& b = *e.button;
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(list[i], e.button) << "created in the table's order";
    EXPECT_EQ(b.caption, e.caption);
    // Comparing the four edges as one array shows the whole rectangle when a single edge is wrong.
    EXPECT_EQ((std::array<int, 4>{b.x1, b.y1, b.x2, b.y2}),
              (std::array<int, 4>{e.x1, e.y1, e.x2, e.y2}));
    EXPECT_EQ(b.font, e.font);
    EXPECT_EQ(b.bevel, 1);
    EXPECT_EQ(b.border, 1);
    EXPECT_EQ(b.enabledLevel, e.enabled);
    EXPECT_FALSE(b.latched);
  }
  // The transport is greyed: the checkerboard of the face colour over the caption's place.
  const int x = 430 + 1 + (497 - 430 - 8) / 2;
  const int y = 535 + 1 + (575 - 535 - 8) / 2;
  int face = 0;
  // Looks at one row of the glyph only. A checkerboard puts the face colour on every other pixel,
  // so at least 4 of the 8 must have it whatever the glyph looks like.
  for (int dx = 0; dx < 8; ++dx) face += p.Pixel(x + dx, y + 3) == 4;
  EXPECT_GE(face, 4) << "half the glyph's row at least is face colour";

  // Without a Sound Blaster the line input cannot be used.
  Player noCard(pc::SoundBlasterConfig{pc::SoundBlasterModel::kNone});
  noCard.Start({});
  EXPECT_EQ(adcButton.enabledLevel, 0);
}

TEST(MainPanel, WithoutAModuleTheTransportDoesNothing) {
  Player p;
  p.Start({});
  // The middles of the seven transport buttons: Play, Pause and Stop in the upper row, then the
  // file and pattern buttons below.
  for (const auto& [x, y] : {std::pair{463, 555},
                             {530, 555},
                             {597, 555},
                             {455, 595},
                             {505, 595},
                             {555, 595},
                             {605, 595}}) {
    p.Click(x, y);
    EXPECT_FALSE(playing);
    EXPECT_FALSE(coreState.paused);
  }
  // The file buttons must not have filled the list or changed the mask either.
  EXPECT_EQ(fileList.count, 0);
  EXPECT_EQ(moduleMask, "*.mod");
}

TEST(MainPanel, FileButtonsFollowThePlaceInTheList) {
  Player p;
  p.Write("A.MOD", kSong);
  p.Write("B.MOD", kSong);
  // B.MOD is on the disk but not on the command line, so the list holds one file and neither
  // direction opens: the buttons follow the list, not the directory.
  p.Start({"C:\\A.MOD"});
  EXPECT_EQ(previousFileButton.enabledLevel, 0) << "one file";
  EXPECT_EQ(nextFileButton.enabledLevel, 0);
  EXPECT_EQ(playButton.enabledLevel, 1);
  EXPECT_TRUE(playButton.latched);

  Player two;
  two.Write("A.MOD", kSong);
  two.Write("B.MOD", kSong);
  two.Start({"C:\\A.MOD", "C:\\B.MOD"});
  EXPECT_EQ(previousFileButton.enabledLevel, 0);
  EXPECT_EQ(nextFileButton.enabledLevel, 1);
  two.Click(605, 595);
  // Places in the list count from 1, so 2 is the last of two files and only Previous stays
  // enabled.
  EXPECT_EQ(fileList.current, 2);
  EXPECT_EQ(previousFileButton.enabledLevel, 1);
  EXPECT_EQ(nextFileButton.enabledLevel, 0);
  two.Click(455, 595);
  EXPECT_EQ(fileList.current, 1);
  EXPECT_EQ(previousFileButton.enabledLevel, 0);
  EXPECT_EQ(nextFileButton.enabledLevel, 1);
}

TEST(MainPanel, DispatchRunsTheFirstClickedButtonInItsOrder) {
  Player p;
  p.Write("A.MOD", kSong);
  p.Start({"C:\\A.MOD"});
  // Stop comes before Play.
  stopButton.clicked = playButton.clicked = true;
  PanelDispatch();
  EXPECT_FALSE(playing);
  // Play's flag stays set because the dispatch returned after Stop; the next call finds it and
  // starts the music.
  EXPECT_TRUE(playButton.clicked);
  PanelDispatch();
  EXPECT_TRUE(playing);
  // Play while playing is taken without effect, and the tests go on to Pause.
  playButton.clicked = pauseButton.clicked = true;
  // Both flags are handled in one call: Play's is cleared without effect and does not use up the
  // dispatch.
  PanelDispatch();
  EXPECT_TRUE(coreState.paused);
  EXPECT_FALSE(playButton.clicked);
  // The voices before "Load FLi" and "Quit".
  voiceButtons[3].clicked = quitButton.clicked = true;
  PanelDispatch();
  // The index counts from 0, so engine channel 3 is element 2.
  EXPECT_EQ(sequencer.voiceEnabled[2], 0) << "voice 4 is engine channel 3";
  EXPECT_FALSE(coreState.quitRequested);
  // The quit click is not lost; it waits for the next dispatch.
  EXPECT_TRUE(quitButton.clicked);
}

TEST(MainPanel, LoadFliOnlySaysItCannotHelp) {
  Player p;
  p.Write("A.MOD", kSong);
  p.Start({"C:\\A.MOD"});
  BoxWatcher boxes(p.machine());
  p.Click(580, 665);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_FALSE(boxes.seen()[0].ask);
  // TextWidth measures in the selected font, so the panel's font has to be chosen before the
  // message's left edge is worked out.
  SelectFont(kFontPanel);
  // The message is centred on column 288, so half its width to the left is where its first letter
  // starts.
  const int left = 288 - TextWidth(kNoFunctionText) / 2;
  EXPECT_EQ(boxes.seen()[0].screen.PixelIndex(left, 400), 7);
  EXPECT_EQ(boxes.seen()[0].screen.PixelIndex(left + 3, 400), 4);
  // The box must neither stop the music nor leave the click behind for another control.
  EXPECT_TRUE(playing);
  EXPECT_FALSE(MouseEventPending());
}

TEST(MainPanel, DisplayAreasTakeClicksStrictlyInsideTheirBounds) {
  // The switches a click may flip, by number.
  const auto switches = [] {
    return std::array<std::uint8_t, 8>{
        settings.scopeOn[0],    settings.scopeOn[1], settings.scopeOn[2],    settings.scopeOn[3],
        settings.masterScopeOn, settings.spectrumOn, settings.levelLightsOn, settings.lightsOn};
  };
  // kNone comes after the eight switches, so it is both the loop's limit and an answer that equals
  // no index, meaning that nothing flips.
  enum { kScope1, kScope2, kScope3, kScope4, kMaster, kSpectrum, kLevels, kLights, kNone };
  struct Case {
    int x, y;
    std::uint8_t fftMethod;
    int flipped;
    bool taken;
  };
  // The cases sit on either side of each limit: column 4 misses the first scope and 5 hits it, 155
  // still hits and 156 misses. The method is part of a case because it moves the spectrum: 300,400
  // hits under method 1 and misses under 4.
  const Case cases[] = {
      {4, 60, 1, kNone, false},  // on the first scope's border
      {5, 1, 1, kScope1, true},      {155, 135, 1, kScope1, true},
      {156, 60, 1, kNone, false},    {160, 60, 1, kNone, false},
      {165, 60, 1, kScope2, true},   {400, 100, 1, kScope3, true},
      {629, 135, 1, kScope4, true},  {300, 136, 1, kNone, false},
      {189, 167, 1, kMaster, true},  {451, 200, 1, kNone, false},
      {62, 337, 1, kSpectrum, true}, {300, 400, 1, kSpectrum, true},
      {62, 336, 1, kNone, false},    {61, 400, 1, kNone, false},
      {300, 400, 4, kNone, false},  // the stereo layout's middle gap
      {6, 335, 5, kSpectrum, true},  {600, 478, 4, kSpectrum, true},
      {30, 400, 1, kNone, false},    {145, 227, 1, kLevels, true},
      {494, 301, 1, kLevels, true},  {183, 250, 1, kNone, false},
      {523, 184, 1, kLights, false},  // the lights share the click with the panel
      {629, 304, 1, kNone, false},
  };
  Player p;
  p.Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    settings.fftMethod = c.fftMethod;
    // Flips add up from case to case, so each case is compared with the state just before it and
    // not with fixed values.
    const auto before = switches();
    // Only the pointer is moved; DisplayAreaClick is then called directly, so no panel button can
    // take the click first.
    p.Deliver(Input::MoveTo(c.x, c.y));
    EXPECT_EQ(DisplayAreaClick(), c.taken);
    const auto after = switches();
    // Every switch is checked, so a click that flipped the right one and a neighbour as well would
    // fail.
    for (int i = 0; i < kNone; ++i) EXPECT_EQ(after[i] != before[i], i == c.flipped) << i;
  }
  // The lights' colours are set as they are switched.
  const pc::VgaDac& dac = p.machine().vga().dac();
  EXPECT_EQ(dac.Entry(6), (pc::DacColour{15, 0, 0}));
  EXPECT_EQ(dac.Entry(2), (pc::DacColour{15, 15, 0}));
  EXPECT_EQ(dac.Entry(3), (pc::DacColour{0, 15, 0}));
}

TEST(MainPanel, AClickThatLeavesThePictureAlsoSwitchesTheScopeBeneath) {
  Player p;
  p.Write("A.MOD", kSong);
  p.Start({"C:\\A.MOD"});
  // The state the picture mode leaves the panel in.
  coreState.pictureMode = true;
  MouseHide();
  DisableAllButtons();
  // This point lies inside the first scope, so the same click does two things: it restores the
  // panel and switches that scope off.
  p.Click(80, 60);
  EXPECT_FALSE(coreState.pictureMode);
  EXPECT_EQ(settings.scopeOn[0], 0);
  EXPECT_FALSE(MouseIsHidden());
  EXPECT_EQ(playButton.enabledLevel, 1);
  // Enabling the buttons again is not enough; Play must also look held down, since the song is
  // still playing.
  EXPECT_TRUE(playButton.latched);
  EXPECT_EQ(p.Pixel(80, 60), 0) << "the panel is drawn again";
  EXPECT_TRUE(playing);
}

TEST(MainPanel, ScrollToTheDialogAreaKeepsStepWithTheMusic) {
  Player p;
  p.Write("A.MOD", kSong);
  p.Start({"C:\\A.MOD"});
  // Reads the address from the display hardware, to show that the picture moved and not only
  // scrollTop.
  const auto startAddress = [&p] { return p.machine().vga().crtc().StartAddress(); };
  // Playing: five rows a mixing pass, 66 passes of 20 ms.
  const pc::TimeNs start = p.machine().clock().Now();
  ScrollToDialogArea();
  // 330 rows at five a pass make 66 passes, or 1.32 s of the machine's clock; the limits allow two
  // passes either way.
  const pc::TimeNs took = p.machine().clock().Now() - start;
  EXPECT_EQ(scrollTop, 330);
  // A row of 640 pixels takes 80 bytes in each plane, so row 330 starts at address 26,400.
  EXPECT_EQ(startAddress(), 330 * 80);
  EXPECT_GT(took, 64 * 20'000'000);
  EXPECT_LT(took, 68 * 20'000'000);
  EXPECT_FALSE(MouseIsHidden());

  // Already there (320 or lower): nothing moves.
  scrollTop = 320;
  // The variable and the hardware are set to the same row, so an unchanged address proves that the
  // scroll did nothing.
  SetDisplayStart(320);
  ScrollToDialogArea();
  EXPECT_EQ(startAddress(), 320 * 80);

  // Stopped: a row at each retrace.
  p.Click(597, 555);
  // Back above row 320, or the scroll would be skipped as it was just before.
  scrollTop = 300;
  ScrollToDialogArea();
  EXPECT_EQ(scrollTop, 330);
  EXPECT_EQ(startAddress(), 330 * 80);
}

TEST(MainPanel, CloseDialogGivesTheDialogsPanelButtonBack) {
  Player p;
  p.Start({});
  for (const auto& [dialog, button] : {std::pair{std::uint8_t{1}, &helpButton},
                                       {std::uint8_t{2}, &mixerButton},
                                       {std::uint8_t{4}, &configButton},
                                       {std::uint8_t{5}, &playDeviceButton}}) {
    // The open state is built by hand, latched, disabled and with the dialog's number set, without
    // drawing a dialog. CloseDialog therefore has to find the right panel button from the number
    // alone.
    LatchButton(*button);
    DisableButton(*button);
    coreState.openDialog = dialog;
    CloseDialog();
    EXPECT_EQ(button->enabledLevel, 1) << int{dialog};
    EXPECT_FALSE(button->latched);
    EXPECT_EQ(coreState.openDialog, kNoDialog) << "nothing holds the area until the caller opens";
  }
}

}  // namespace
