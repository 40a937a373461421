// The Play Device and Configuration dialogs through the running program: opened from their
// panel buttons, driven by presses and drags fed through the machine's mouse driver, checked
// on the settings, the engine, pixels and DAC entries read back from the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "app/panel_dispatch.h"
#include "engine/playback.h"
#include "engine/pro_mixer.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "screens/configuration_dialog.h"
#include "screens/dialog_parts.h"
#include "screens/main_panel.h"
#include "screens/play_device_dialog.h"
#include "support/player.h"
#include "visuals/main_screen.h"
#include "visuals/spectrum.h"
#include "widgets/buttons.h"

namespace {

using Input = pc::MouseDriver::Input;
using testing_support::Player;

const testing_support::ModFile kSong = testing_support::ToneSong({{428, 339, 285, 214}});

// The list head is a node in its own right, with a null button while nothing is registered, so
// that case returns 0 before the walk. Counting, rather than stopping at the first match, lets a
// test tell a button registered twice from one registered once.
int Registrations(const Button& button) {
  int n = 0;
  if (buttonList.button == nullptr) return 0;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    n += node->button == &button ? 1 : 0;
  }
  return n;
}

// The centre row of list row k (line height 15 in the device list).
int DeviceRow(int k) {
  // List rows count from 1, and the final 7 moves to the middle of a 15-row line. Row 1 gives 570
  // + 5 + 0 + 7 = 582 and row 7 gives 570 + 5 + 90 + 7 = 672.
  return 570 + 5 + 15 * (k - 1) + 7;
}

// The rate slider's knob centre for a position.
int RateKnobRow(int position) {
  // Positions grow upwards while screen rows grow downwards, hence the subtraction: position 63 is
  // at row 665, position 20 at 708 and position 0 at 728.
  return 665 + 63 - position;
}

// A refused choice has to leave both the setting and the list's highlight on the device that was
// there before, which is PcSpeaker in each refused case here.
TEST(PlayDeviceDialog, DevicesTheHardwareCannotServeSnapBackAndTheOthersAreTaken) {
  struct Case {
    pc::SoundBlasterModel card;
    int row;
    std::uint8_t taken;  // the device afterwards
  };
  using M = pc::SoundBlasterModel;
  // The card and the row decide together: with kSbPro, row 3 is taken as SoundBlasterPro, while
  // row 4 falls back to PcSpeaker.
  const Case cases[] = {
      {M::kNone, 1, PcSpeaker},  {M::kNone, 5, PcSpeaker},        {M::kNone, 9, PcSpeaker},
      {M::kNone, 6, LptDac},     {M::kNone, 7, LptStereoDac},     {M::kNone, 8, StereoInOne},
      {M::kNone, 11, Adlib},     {M::kSb, 2, PcSpeaker},          {M::kSb20, 3, PcSpeaker},
      {M::kSbPro, 4, PcSpeaker}, {M::kSbPro, 3, SoundBlasterPro}, {M::kSb16, 5, Sb16Stereo},
  };
  for (const Case& c : cases) {
    pc::SoundBlasterConfig card;
    card.model = c.card;
    // The card is part of the machine, so each case builds a new one. That also starts each case
    // from the start-up device instead of the one chosen before it.
    Player p(card);
    p.Start({});
    p.HeldClick(480, 734);
    ASSERT_EQ(coreState.openDialog, kPlayDeviceDialog);
    p.HeldClick(60, DeviceRow(c.row));
    SCOPED_TRACE(::testing::Message() << int(c.card) << " row " << c.row);
    EXPECT_EQ(settings.playDevice, c.taken);
    // The list is checked apart from the setting, because a refusal that restored only the setting
    // would leave the highlight on a device that is not in use.
    EXPECT_EQ(GetChoice(playDeviceDialog.devices), DevicePosition(settings.playDevice));
  }
}

TEST(PlayDeviceDialog, ANewDeviceWhilePlayingTakesOverAtOnce) {
  Player p;
  p.Write("SONG.MOD", kSong);
  p.Start({"C:\\SONG.MOD"});
  ASSERT_TRUE(playing);
  ASSERT_EQ(playback.startedDevice, PcSpeaker);
  p.HeldClick(480, 734);
  p.HeldClick(60, DeviceRow(7));
  EXPECT_EQ(settings.playDevice, LptStereoDac);
  // settings.playDevice alone could change without touching the sound. startedDevice shows that
  // playback was started again on the new device, and the next check that the song survived the
  // change.
  EXPECT_EQ(playback.startedDevice, LptStereoDac);
  EXPECT_TRUE(playing);
}

TEST(PlayDeviceDialog, TheRateFollowsTheKnobAndTheKnobFollowsTheRateKeys) {
  Player p;
  p.Start({});
  // Set before the dialog opens, so opening has to place the knob from the setting. The values
  // here fit 5,000 Hz plus 650 Hz a position: (18,000 - 5,000) / 650 = 20.
  settings.mixingRate = 18000;
  p.HeldClick(480, 734);
  EXPECT_EQ(SliderValue(playDeviceDialog.rate), 20);
  // The drag ends at row 655, ten rows above the knob's highest place, so the position must stop
  // at 63: 5,000 + 63 * 650 = 45,950 Hz.
  p.Drag(353, RateKnobRow(20), RateKnobRow(63) - 10);
  EXPECT_EQ(SliderValue(playDeviceDialog.rate), 63);
  EXPECT_EQ(settings.mixingRate, 45950);
  p.RunFor(100'000'000);
  const int knobBefore = playDeviceDialog.rate.knobY1;
  p.Drag(353, RateKnobRow(63), RateKnobRow(20));
  EXPECT_EQ(settings.mixingRate, 18000);
  // A lower rate means a lower knob, and so a larger row number.
  EXPECT_GT(playDeviceDialog.rate.knobY1, knobBefore);
  // "+" while the dialog is open moves the knob at the next display pass.
  settings.mixingRate = 24500;
  // Times are in nanoseconds, so this runs the program for 100 ms, long enough for a display pass
  // to see the changed setting. (24,500 - 5,000) / 650 gives position 30.
  p.RunFor(100'000'000);
  EXPECT_EQ(SliderValue(playDeviceDialog.rate), 30);
  // (48,000 - 5,000) / 650 would be position 66, so the knob has to be held at 63.
  settings.mixingRate = 48000;  // beyond the slider's top
  p.RunFor(100'000'000);
  EXPECT_EQ(SliderValue(playDeviceDialog.rate), 63);
  // The knob itself at the bottom sets 5,000 Hz, which the knob does not follow; "+" after it
  // must move the knob again.
  p.Drag(353, RateKnobRow(63), RateKnobRow(0) + 10);
  ASSERT_EQ(settings.mixingRate, 5000);
  p.RunFor(100'000'000);
  p.Key('+');
  p.RunFor(100'000'000);
  EXPECT_EQ(settings.mixingRate, 6000);
  // (6,000 - 5,000) / 650 is about 1.5, and the knob takes the whole part, 1.
  EXPECT_EQ(SliderValue(playDeviceDialog.rate), 1);
}

TEST(PlayDeviceDialog, OkGivesTheAreaBackAndARedrawNeverRegistersItsButtonTwice) {
  Player p;
  p.Start({});
  p.HeldClick(480, 734);
  ASSERT_EQ(Registrations(playDeviceDialog.ok), 1);
  // Both redraws are called directly while the dialog is open. Drawing the "Ok" again must not add
  // a second list node, which would outlive the single removal made on closing.
  RedrawScreen();
  RedrawAllButtons();
  EXPECT_EQ(Registrations(playDeviceDialog.ok), 1);
  EXPECT_EQ(p.Pixel(35, 570), 0) << "the list's frame drawn again";
  p.HeldClick(200, 780);
  EXPECT_EQ(coreState.openDialog, kNoDialog);
  EXPECT_EQ(Registrations(playDeviceDialog.ok), 0);
  // Closing undoes what opening did to the panel button: it can be pressed again and no longer
  // looks held down.
  EXPECT_EQ(playDeviceButton.enabledLevel, 1);
  EXPECT_FALSE(playDeviceButton.latched);
  // A press where the "Ok" stood does nothing any more.
  p.HeldClick(200, 780);
  EXPECT_EQ(coreState.openDialog, kNoDialog);
}

TEST(PlayDeviceDialog, OpeningAnotherDialogTakesThisOneAway) {
  Player p;
  p.Start({});
  p.HeldClick(480, 734);
  // The second panel button is pressed without closing the first dialog, so the switch itself has
  // to withdraw the old "Ok" and release the old panel button.
  p.HeldClick(580, 734);  // "Config"
  EXPECT_EQ(coreState.openDialog, kConfigDialog);
  EXPECT_EQ(Registrations(playDeviceDialog.ok), 0);
  EXPECT_EQ(playDeviceButton.enabledLevel, 1);
  EXPECT_TRUE(configButton.latched);
}

// Tab buttons' centres.
constexpr int kTabX = 60;
// Indexed by the tab constants, so the order must match theirs; the centres lie 55 rows apart.
constexpr int kTabY[] = {575, 630, 685, 740};

TEST(ConfigurationDialog, SpectrumSlidersReadBackAndClampAtTheirEnds) {
  Player p;
  p.Start({});
  p.HeldClick(580, 734);
  p.HeldClick(kTabX, kTabY[kSpectrumTab]);
  EXPECT_EQ(SliderValue(configurationDialog.slow), 21);
  EXPECT_EQ(SliderValue(configurationDialog.bar), 8);
  // A press that no control takes reads both sliders back.
  p.HeldClick(300, 740);
  EXPECT_EQ(settings.peakHold, 80);
  EXPECT_EQ(settings.barSpeed, 128);
  const int barX = 195 + 13;
  const int top = 705;
  // The press must land on the knob. Position 31 is at row 705, so position 8 is at 705 + 31 - 8 =
  // 728; the drag then runs ten rows past the top to test the clamp.
  p.Drag(barX, top + 31 - 8, top - 10);  // position 31
  EXPECT_EQ(settings.barSpeed, 255);
  p.Drag(barX, top, top + 31 + 10);  // position 0
  EXPECT_EQ(settings.barSpeed, 64);
}

TEST(ConfigurationDialog, AStereoMethodMovesQuitAndHelpAndTheLayoutAtOnce) {
  Player p;
  p.Start({});
  p.HeldClick(580, 734);
  p.HeldClick(kTabX, kTabY[kSpectrumTab]);
  const int line = configurationDialog.methods.lineHeight;
  // The middle of the fifth line. Methods count from 1, so this line sets 5 and the first line,
  // pressed below, sets 1.
  p.HeldClick(260, 585 + 5 + line * 4 + line / 2);
  EXPECT_EQ(settings.fftMethod, 5);
  EXPECT_EQ(quitButton.x1, 295);
  EXPECT_EQ(helpButton.y1, 410);
  p.HeldClick(260, 585 + 5 + line / 2);
  EXPECT_EQ(settings.fftMethod, 1);
  EXPECT_EQ(quitButton.x1, 1);
}

TEST(ConfigurationDialog, EditingEntryTwelveChangesTwelveAndThirteenOnScreen) {
  Player p;
  p.Start({});
  p.HeldClick(580, 734);
  ASSERT_EQ(configurationDialog.configTab, kPaletteTab);
  // Cells are 20 columns wide, which puts the middle of cell 9 at column 333. Cell numbers run
  // three behind palette entries here: cell 9 is entry 12 and cell 4 is entry 7.
  p.HeldClick(143 + 9 * 20 + 10, 600);  // cell 9 shows entry 12
  ASSERT_EQ(configurationDialog.paletteEntry, 12);
  const int red = settings.GuiPalette[12].red;
  EXPECT_EQ(SliderValue(configurationDialog.colour[0]), red);
  // The drag starts from the red level read above, because the knob stands at 675 + 63 - red and a
  // press elsewhere might miss it.
  p.Drag(140 + 13, 675 + 63 - red, 675 - 10);  // red to 63
  EXPECT_EQ(settings.GuiPalette[12].red, 63);
  EXPECT_EQ(settings.GuiPalette[13], settings.GuiPalette[12]);
  const auto& dac = p.machine().vga().dac();
  // The DAC is read as well as the settings: the edit must reach the screen's colours, for the
  // twin entry too.
  EXPECT_EQ(dac.Entry(12).red, 63);
  EXPECT_EQ(dac.Entry(13).red, 63);
}

TEST(ConfigurationDialog, MiscOptionsAndThePolicyTakeEffectAtOnce) {
  Player p;
  p.Start({});
  p.HeldClick(580, 734);
  p.HeldClick(kTabX, kTabY[kMiscTab]);
  p.HeldClick(160, 593 + 5 + 16 * 2 + 8);  // "Stereo mixing"
  EXPECT_EQ(settings.stereoMixing, 1);
  // Ticking the third line must leave the first one alone.
  EXPECT_EQ(settings.loopSong, 0);
  p.HeldClick(160, 593 + 5 + 8);  // "Loop MoD"
  EXPECT_EQ(settings.loopSong, 1);
  p.HeldClick(160, 685 + 5 + 8);  // "Skip always"
  // The policy counts from 0, unlike the Spectrum tab's methods, so its first line stores 0.
  EXPECT_EQ(settings.defectivePolicy, 0);
  // Both lists have 16-row lines (the caption between them selects the font, 14 rows high).
  EXPECT_EQ(configurationDialog.options.lineHeight, 16);
  EXPECT_EQ(configurationDialog.policy.lineHeight, 16);
  EXPECT_EQ(p.Pixel(150, 685 + 3 * 16 + 9), 0) << "the policy list's frame, below its third line";
}

// A tap (a touchpad's, xdotool's, a script's click) presses and releases before the main loop
// polls: every control takes it as a held click, not the buttons alone.
TEST(DialogControls, ATapReleasedBeforeThePollIsTaken) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> taps;
    // Evaluated after the taps, on the program's global state.
    std::function<bool()> taken;
  };
  const int mixerSourceRow = 570 + 5 + 14 + 7;
  const Case cases[] = {
      {"a device in Play Device's list",
       {{480, 734}, {60, DeviceRow(7)}},
       [] { return settings.playDevice == LptStereoDac; }},
      {"the mixer's input source list",
       {{480, 699}, {310, mixerSourceRow}},
       [] { return settings.inputSource == kSourceLineIn; }},
      {"the mixer's filter box",
       {{480, 699}, {45, 580 + 5 + 7}},
       [] { return settings.outFilter == 1; }},
      {"a Configuration tab",
       {{580, 734}, {kTabX, kTabY[kMiscTab]}},
       [] { return configurationDialog.configTab == kMiscTab; }},
      {"a colour cell",
       {{580, 734}, {143 + 4 * 20 + 10, 600}},
       [] { return configurationDialog.paletteEntry == 7; }},
      {"the Misc tab's check list",
       {{580, 734}, {kTabX, kTabY[kMiscTab]}, {160, 593 + 5 + 8}},
       [] { return settings.loopSong == 1; }},
      {"the Misc tab's policy list",
       {{580, 734}, {kTabX, kTabY[kMiscTab]}, {160, 685 + 5 + 8}},
       [] { return settings.defectivePolicy == 0; }},
      {"the Spectrum tab's sliders, read back",
       {{580, 734}, {kTabX, kTabY[kSpectrumTab]}, {300, 740}},
       [] { return settings.peakHold == 80; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The conditions are relative to the start-up state, so each case starts its own program;
    // loopSong == 1, for example, proves a tick only if it began at 0.
    Player p;
    p.Start({});
    for (const auto& [x, y] : c.taps) p.Click(x, y);
    p.Pass();
    EXPECT_TRUE(c.taken());
    EXPECT_FALSE(MouseEventPending()) << "nothing left over for the next pass";
  }
}

TEST(ConfigurationDialog, SaveWritesNothingAndReopeningShowsTheSameTabAndEntry) {
  Player p;
  // The watcher is in place before the program starts, so the box that "Save" brings up is
  // recorded.
  testing_support::BoxWatcher boxes(p.machine());
  p.Start({});
  p.HeldClick(580, 734);
  p.HeldClick(143 + 4 * 20 + 10, 600);  // entry 7
  p.HeldClick(kTabX, kTabY[kPsycoTab]);
  p.HeldClick(340, 780);  // "Save"
  ASSERT_EQ(boxes.seen().size(), 1u);
  // Both spellings are looked for, because the host's file system may tell upper case from lower.
  EXPECT_FALSE(std::filesystem::exists(p.t().root().path() / "ondascope.cfg"));
  EXPECT_FALSE(std::filesystem::exists(p.t().root().path() / "ONDASCOP.CFG"));
  p.HeldClick(60, 780);  // "Ok"
  EXPECT_EQ(coreState.openDialog, kNoDialog);
  EXPECT_EQ(Registrations(configurationDialog.save), 0);
  p.HeldClick(580, 734);
  EXPECT_EQ(configurationDialog.configTab, kPsycoTab);
  EXPECT_TRUE(configurationDialog.tabs[kPsycoTab].latched);
  // The colour cells belong to the Palette tab, so it is brought back before the kept cell and
  // entry are compared.
  p.HeldClick(kTabX, kTabY[kPaletteTab]);
  EXPECT_EQ(configurationDialog.cells.selectedCell, 4);
  EXPECT_EQ(configurationDialog.paletteEntry, 7);
}

}  // namespace
