// The oscilloscopes and the display pass that drives them, on pixels read back from the card.
#include "visuals/scopes.h"

#include <gtest/gtest.h>

#include "gfx/fonts.h"
#include "visuals/display_fixture.h"
#include "visuals/display_pass.h"

namespace {

using testing_support::DisplayFixture;

struct Window {
  int x;       // first column
  int width;   // columns
  int top;     // first row a trace may use
  int bottom;  // last row
};
constexpr Window kVoiceWindows[] = {
    {8, 144, 3, 133}, {168, 144, 3, 133}, {328, 144, 3, 133}, {488, 144, 3, 133}};
constexpr Window kMasterWindow{192, 255, 169, 299};

class Scopes : public DisplayFixture {
 protected:
  // Each column of the window must show exactly one lit pixel, on row(column).
  template <typename Row>
  std::string TraceMismatches(const Window& w, Row row) {
    std::string out;
    for (int c = 0; c < w.width; ++c) {
      const std::vector<int> lit = LitRows(w.x + c, w.top, w.bottom);
      if (lit.size() != 1 || lit[0] != row(c)) {
        out += "column " + std::to_string(c) + " lit " + std::to_string(lit.size()) +
               (lit.empty() ? "" : " first at " + std::to_string(lit[0])) + "; ";
        if (out.size() > 200) break;
      }
    }
    return out;
  }
  std::string FlatTrace(const Window& w, int row) {
    return TraceMismatches(w, [row](int) { return row; });
  }
};

TEST_F(Scopes, SilenceDrawsFlatTracesOnTheCentreRowsInColourOne) {
  displayPass();
  for (const Window& w : kVoiceWindows) EXPECT_EQ(FlatTrace(w, 68), "") << w.x;
  EXPECT_EQ(FlatTrace(kMasterWindow, 234), "");
  EXPECT_EQ(Pixel(8, 68), 1);
  EXPECT_EQ(Pixel(446, 234), 1);
  EXPECT_EQ(Pixel(152, 68), 0) << "the voice trace is 144 columns wide";
  EXPECT_EQ(Pixel(447, 234), 0) << "the master trace 255";
  EXPECT_EQ(playback.tickCredit, 0) << "the pass uses up its credit";
}

TEST_F(Scopes, ValuesDrawAtTheirRowsFromTheCentreOrAboveTheBase) {
  struct Case {
    std::int16_t slots[4];
    int voiceRow;   // channel 1's scope
    int masterRow;  // from the sum of the four
  };
  for (const Case c : {
           Case{{0, 0, 0, 0}, 68, 234},
           Case{{-8192, 0, 0, 0}, 4, 218},
           Case{{8128, 0, 0, 0}, 131, 249},
           Case{{-8192, -8192, -8192, -8192}, 4, 170},
           Case{{32767, 0, 0, 0}, 68 - 1, 297},  // bits 14..7 of 7FFFh are FFh: −1
           Case{{8128, 8128, 8128, 8128}, 131, 297},
           Case{{-128, 0, 0, 0}, 67, 233},
           Case{{127, 0, 0, 0}, 68, 234},
       }) {
    FillFrames([&](int, int slot) { return c.slots[slot]; });
    VoiceScopeTrace(scopeBuffer, 1, 8, 68, 144, false);
    MasterScopeTrace(scopeBuffer, 192, 298, 255, false);
    EXPECT_EQ(FlatTrace(kVoiceWindows[0], c.voiceRow), "") << c.slots[0];
    EXPECT_EQ(FlatTrace(kMasterWindow, c.masterRow), "") << c.slots[0] << " " << c.slots[1];
  }
}

TEST_F(Scopes, TriggerStartsJustAfterTheFirstUpwardZeroCrossingWithinTheWindow) {
  // At 18,000 Hz: a window of 90 frames and 1.5 frames a voice column; the values name their
  // own frame, so the row of column c tells which frame it showed.
  ASSERT_EQ(playback.triggerWindow, 90);
  ASSERT_EQ(playback.voiceScopeStep, 0x0880);
  struct Case {
    const char* name;
    int negativeFrom;  // frames negativeFrom .. negativeTo − 1 are negative, the rest are not
    int negativeTo;
    int start;
  };
  for (const Case c : {
           Case{"silent", 0, 0, 90},
           Case{"crossing at 20", 10, 20, 21},
           Case{"negative from the start", 0, 5, 6},
           Case{"crossing at frame 90 still counts", 30, 90, 91},
           Case{"no crossing within the budget", 50, 400, 91},
           Case{"negative only after the window", 91, 400, 90},
       }) {
    auto value = [&](int frame) -> std::int16_t {
      // 128 a row: frame f shows f − start rows from the centre, within the window.
      const int rows = (frame - c.start) % 60;
      if (frame >= c.negativeFrom && frame < c.negativeTo)
        return static_cast<std::int16_t>(-128 * (1 + frame % 60));
      return static_cast<std::int16_t>(128 * (rows < 0 ? 0 : rows));
    };
    FillFrames([&](int frame, int slot) { return slot == 0 ? value(frame) : 0; });
    VoiceScopeTrace(scopeBuffer, 1, 8, 68, 144, true);
    EXPECT_EQ(TraceMismatches(kVoiceWindows[0],
                              [&](int column) {
                                const int frame = c.start + column * 3 / 2;
                                return 68 + (value(frame) >> 7);
                              }),
              "")
        << c.name;
  }
}

TEST_F(Scopes, EachColumnClearsOnlyThePixelItSetBeforeInPlane0) {
  testing_support::Scribble(vga());
  FillFrames([](int, int slot) { return static_cast<std::int16_t>(slot == 1 ? 2560 : 0); });
  const testing_support::PlaneSnapshot before(vga());
  // Channel 2 in the third window: row 68 + 20.
  VoiceScopeTrace(scopeBuffer, 2, 328, 68, 144, false);
  auto traced = [](int x, int y) { return x >= 328 && x < 472 && y == 88; };
  EXPECT_EQ(
      testing_support::Mismatches(
          vga(), before, 810, [&](int x, int y, int old) { return traced(x, y) ? old | 1 : old; }),
      "")
      << "the first pass clears nothing visible (its memory points past the last row)";

  FillFrames([](int, int slot) { return static_cast<std::int16_t>(slot == 1 ? -2560 : 0); });
  VoiceScopeTrace(scopeBuffer, 2, 328, 68, 144, false);
  EXPECT_EQ(testing_support::Mismatches(vga(), before, 810,
                                        [&](int x, int y, int old) {
                                          if (traced(x, y)) return old & ~1;
                                          return x >= 328 && x < 472 && y == 48 ? old | 1 : old;
                                        }),
            "");
}

TEST_F(Scopes, VoiceScopesShowChannels1423AndTheMasterTheirSum) {
  // Channel k sits 10·k rows below the centre; the master sums 1280 · (1 + 2 + 3 + 4).
  PlayFrames([](int, int slot) { return static_cast<std::int16_t>(1280 * (slot + 1)); });
  displayPass();
  const int channelOfVoice[] = {1, 4, 2, 3};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(FlatTrace(kVoiceWindows[v], 68 + 10 * channelOfVoice[v]), "") << "voice " << v + 1;
  }
  EXPECT_EQ(FlatTrace(kMasterWindow, 234 + 12800 / 512), "");
}

TEST_F(Scopes, SwitchedOffOrScrolledAwayScopesAreNotDrawn) {
  settings.scopeOn[1] = 0;  // voice 2
  settings.masterScopeOn = 0;
  displayPass();
  EXPECT_EQ(FlatTrace(kVoiceWindows[0], 68), "");
  EXPECT_TRUE(LitRows(200, 3, 133).empty());
  EXPECT_TRUE(LitRows(300, 169, 299).empty());

  settings = Settings{};
  for (const int top : {132, 298}) {
    RedrawScreen();
    scrollTop = static_cast<std::int16_t>(top);
    displayPass();
    EXPECT_TRUE(LitRows(80, 3, 133).empty()) << top;
    EXPECT_EQ(LitRows(300, 169, 299).empty(), top == 298) << top;
  }
}

TEST_F(Scopes, ClearingEmptiesTheFiveWindowsInPlane0Only) {
  displayPass();
  testing_support::Scribble(vga());
  const testing_support::PlaneSnapshot before(vga());
  ClearScopeTraces();
  auto inWindow = [](int x, int y) {
    const bool voice = y >= 4 && y <= 132 && x >= 8 && x < 632 && (x - 8) % 160 < 144;
    const bool master = y >= 170 && y <= 298 && x >= 192 && x < 448;
    return voice || master;
  };
  EXPECT_EQ(testing_support::Mismatches(
                vga(), before, 810,
                [&](int x, int y, int old) { return inWindow(x, y) ? old & ~1 : old; }),
            "");
}

TEST_F(Scopes, TheFrequencyFieldIsRedWhileTheSongAdvancesAndCyanWhileItStands) {
  // The red overlay is plane 1 of the five digit cells.
  auto red = [&] {
    int bits = 0;
    for (int y = 204; y < 220; ++y) {
      for (int b = 9; b < 14; ++b) bits += vga().planes().Plane(1)[80 * y + b] != 0;
    }
    return bits > 0;
  };
  displayPass();  // nothing plays: the clock stands
  EXPECT_FALSE(red());
  PlayFrames([](int, int) { return std::int16_t{0}; });
  const std::uint32_t ticks = sequencer.tickCount;
  for (int pass = 1; pass <= 3; ++pass) {
    displayPass();
    // The first pass still compares with the standing clock; the tick comes in its wait.
    EXPECT_EQ(red(), pass > 1) << "pass " << pass;
  }
  EXPECT_EQ(sequencer.tickCount, ticks + 3) << "one pass per mixing pass";
  StopFrames();  // paused: the engine no longer ticks
  displayPass();
  EXPECT_TRUE(red()) << "the last tick came after the previous pass looked";
  displayPass();
  EXPECT_FALSE(red());
}

}  // namespace
