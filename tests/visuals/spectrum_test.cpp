// The spectrum analyser: its tables, the transform on frames built in code, the scaling, and
// the bars and panel read back from the card.
#include "visuals/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "visuals/display_fixture.h"
#include "visuals/display_pass.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum_tables.h"

namespace {

using testing_support::DisplayFixture;

// Stage s holds 2^s factors from index 2^s - 1, so stage 3 fills 7..14. 16384 stands for 1, and
// factor j has the angle -πj / 2^s: cos(π/8) · 16384 = 15136.8 is stored as 15136.
TEST(SpectrumTables, TwiddlesAreQ14FactorsStoredStageAfterStage) {
  const TwiddleFactor stage3[] = {{16384, 0},  {15136, -6269},  {11585, -11585},  {6269, -15136},
                                  {0, -16384}, {-6269, -15136}, {-11585, -11585}, {-15136, -6269}};
  // A stage's factors do not depend on the transform's length, so both tables must agree here.
  for (const TwiddleFactor* table : {twiddle64.data(), twiddle128.data()}) {
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(table[7 + j].cos, stage3[j].cos) << j;
      EXPECT_EQ(table[7 + j].sin, stage3[j].sin) << j;
    }
  }
  // 128 points need seven stages and 64 points only six, so twiddle64 has no stage 6 to read.
  for (int s = 0; s < 7; ++s) {
    const int first = (1 << s) - 1;
    EXPECT_EQ(twiddle128[first].cos, 16384) << "stage " << s;
    EXPECT_EQ(twiddle128[first].sin, 0);
    if (s < 6) {
      EXPECT_EQ(twiddle64[first].cos, 16384);
    }
  }
  // Stage 6 starts at index 63, so this is its last factor, j = 63; j = 32 below is the quarter
  // turn, where the cosine is 0.
  EXPECT_EQ(twiddle128[63 + 63].cos, -16364) << "cos(63π/64), truncated toward zero";
  EXPECT_EQ(twiddle128[63 + 63].sin, -803);
  EXPECT_EQ(twiddle128[63 + 32].cos, 0);
}

TEST(SpectrumTables, StartUpCopiesLogTablesThatMeetTheirCheckpoints) {
  // Values other than the defaults go in first, so that the checks show InitSpectrum setting them.
  settings.peakHold = 1;
  settings.barSpeed = 1;
  InitSpectrum();
  EXPECT_EQ(settings.peakHold, 75);
  EXPECT_EQ(settings.barSpeed, 128);
  const auto& fine = spectrum.logFine;
  // logFine is indexed by the power itself up to 1023, logCoarse by the high byte of larger
  // powers: 1024 reads coarse[4], which is 20.
  const auto& coarse = spectrum.logCoarse;
  EXPECT_EQ(fine[0], 0);
  EXPECT_EQ(fine[266], 0);
  EXPECT_EQ(fine[267], 1);
  EXPECT_EQ(fine[512], 9);
  EXPECT_EQ(fine[1023], 17);
  EXPECT_EQ(coarse[4], 20);
  EXPECT_EQ(coarse[16], 35);
  EXPECT_EQ(coarse[64], 51);
  EXPECT_EQ(coarse[128], 60);
  EXPECT_EQ(coarse[245], 68);
  EXPECT_EQ(coarse[255], 68);
  // Neither table may fall anywhere, or a louder bin would get a shorter bar.
  EXPECT_TRUE(std::is_sorted(fine.begin(), fine.end()));
  EXPECT_TRUE(std::is_sorted(coarse.begin(), coarse.end()));
}

class Spectrum : public DisplayFixture {
 protected:
  // Frame values whose high bytes make point n of an N-point transform read `point(n)` on the
  // slots of `slots` (a mask of slots 0..3), all others silent.
  void PointFrames(int points, unsigned slots, const std::function<int(int)>& point) {
    // One tick's frames are spread over the points. The quotient keeps its fraction so that the
    // points do not drift, and frames beyond the last point repeat it.
    const double framesPerPoint = playback.framesPerTick / static_cast<double>(points);
    FillFrames([&](int frame, int slot) -> std::int16_t {
      if ((slots >> slot & 1) == 0) return 0;
      const int n = std::min(points - 1, static_cast<int>(frame / framesPerPoint));
      // Times 256 puts the value in the high byte of the slot.
      return static_cast<std::int16_t>(point(n) * 256);
    });
  }
  // The lambda captures by copy because it outlives this call.
  static std::function<int(int)> Tone(int points, int bin, int amplitude) {
    return [=](int n) {
      return static_cast<int>(
          std::lround(amplitude * std::cos(2 * std::numbers::pi * bin * n / points)));
    };
  }
  // The result counts from first, so a right-hand bin is compared by its number within its own
  // side.
  int LoudestBin(int first, int count) {
    const auto begin = spectrum.binPower.begin() + first;
    return static_cast<int>(std::max_element(begin, begin + count) - begin);
  }
  // Whether unit u of a one-byte bar at byte column `b` is lit.
  bool UnitLit(int b, int unit) { return vga().planes().Plane(0)[80 * (475 - 2 * unit) + b] != 0; }
  // A peak marker standing above its bar is counted too, so the result can be one more than the
  // bar's height.
  int LitUnits(int b) {
    int n = 0;
    for (int u = 0; u < 68; ++u) n += UnitLit(b, u);
    return n;
  }
};

TEST_F(Spectrum, AToneLandsInItsBinOnEachMethodAndSide) {
  struct Case {
    std::uint8_t method;
    unsigned slots;
    int bin;
    int firstBin;  // where the side's bins start in binPower
  };
  for (const Case c : {
           Case{1, 0xF, 9, 0},
           Case{2, 0xF, 4, 0},
           Case{4, 0x9, 3, 0},    // channels 1 and 4: left
           Case{4, 0x6, 10, 32},  // channels 2 and 3: right
           Case{5, 0x6, 20, 64},
       }) {
    settings.fftMethod = c.method;
    const int points = FftPoints(c.method);
    // Four slots of 7 each, or two of 7 each doubled: the input swings ±28.
    PointFrames(points, c.slots, Tone(points, c.bin, 7));
    // AAAAh is 43,690, more than the tone's expected power, so a bin that the analysis failed to
    // write would win as the loudest.
    spectrum.binPower.fill(0xAAAA);
    AnalyseSpectrum(scopeBuffer);
    EXPECT_EQ(LoudestBin(c.firstBin, points / 2), c.bin) << int{c.method};
    // The silent side starts at points / 2 when the tone is on the left, otherwise at 0.
    const int otherSide = c.firstBin == 0 ? points / 2 : 0;
    if (StereoMethod(c.method)) {
      EXPECT_EQ(*std::max_element(spectrum.binPower.begin() + otherSide,
                                  spectrum.binPower.begin() + otherSide + points / 2),
                0)
          << "the other side is silent";
    }
    // A cosine of amplitude A over N points: |X| = A·N / 2 at its bin, less what the 8-bit
    // samples and the truncated Q14 products lose.
    const double re = 28.0 * points / 2;
    // With 64 points 896² >> 6 is 12,544, with 128 points 1792² >> 7 is 25,088. The tolerance of
    // an eighth covers the losses named above.
    const auto expected = static_cast<std::uint32_t>(re * re) >> (points == 64 ? 6 : 7);
    EXPECT_NEAR(spectrum.binPower[c.firstBin + c.bin], expected, expected / 8) << int{c.method};
  }
}

TEST_F(Spectrum, AnOverdrivenBinKeepsTheLowSixteenBitsOfItsPower) {
  // Every slot at 7936 (high byte 31): the mono input is a constant 124.
  FillFrames([](int, int) { return std::int16_t{7936}; });
  settings.fftMethod = 2;  // 64 points: (64 · 124)² >> 6 = 984064 = F0400h
  AnalyseSpectrum(scopeBuffer);
  EXPECT_EQ(spectrum.binPower[0], 0x0400);
  // A constant input has power in bin 0 only.
  EXPECT_EQ(*std::max_element(spectrum.binPower.begin() + 1, spectrum.binPower.begin() + 32), 0);
  // Linear scaling takes the high byte of what is left: 0400h gives 4.
  settings.logScale = 0;
  ScaleBars();
  EXPECT_EQ(spectrum.barTarget[0], 4) << "a short bar for a loud bin";
  settings.fftMethod = 1;  // 128 points: (128 · 124)² >> 7 = 1E0800h
  AnalyseSpectrum(scopeBuffer);
  EXPECT_EQ(spectrum.binPower[0], 0x0800);
}

// Methods 3 and 5 draw one bar from two bins, the others one bar from one bin. The logarithm
// changes tables at 1024, which is why 1023 and 1024 are both tried.
TEST_F(Spectrum, ScalingIsTheHighByteOrTheLogarithmOfTheLouderOfAPair) {
  struct Case {
    std::uint8_t method;
    bool log;
    std::uint16_t bins[2];  // bins 2i and 2i + 1 (only the first counts unpaired)
    std::uint8_t target;
  };
  for (const Case c : {
           Case{1, true, {1023, 0}, 17},
           Case{1, true, {1024, 0}, 20},
           Case{1, true, {266, 0}, 0},
           Case{1, true, {0xFFFF, 0}, 68},
           Case{1, false, {0xFFFF, 0}, 255},
           Case{2, false, {0x1234, 0}, 0x12},
           Case{3, false, {0x7FFF, 0x8000}, 0x80},  // unsigned comparison
           Case{5, true, {300, 1024}, 20},
       }) {
    settings.fftMethod = c.method;
    settings.logScale = c.log;
    // Other bins must be silent, so that a bar reading the wrong bin shows 0.
    spectrum.binPower.fill(0);
    const bool paired = c.method == 3 || c.method == 5;
    const int i = 5;
    // Bar 5 reads bins 10 and 11 when paired: of 300 and 1024 the louder has high byte 4, which
    // the coarse table turns into 20.
    spectrum.binPower[paired ? 2 * i : i] = c.bins[0];
    spectrum.binPower[paired ? 2 * i + 1 : i + 1] = c.bins[1];
    ScaleBars();
    EXPECT_EQ(spectrum.barTarget[i], c.target) << int{c.method} << " " << c.bins[0];
  }
}

TEST_F(Spectrum, BarsRiseAtOnceFallByTheDecayAndLeaveTheirPeakForItsHoldTime) {
  settings.fftMethod = 1;
  // Method 1 has one-byte bars from byte column 8 on.
  const int b = 8 + 5;  // bar 5 of method 1
  spectrum.barTarget[5] = 10;
  decayStep = 2;
  DrawBars();
  EXPECT_EQ(LitUnits(b), 10);
  EXPECT_TRUE(UnitLit(b, 9));
  EXPECT_FALSE(UnitLit(b, 10));
  // 7Eh lights pixels 1 to 6 and leaves the outer two dark, which separates neighbouring bars.
  EXPECT_EQ(vga().planes().Plane(0)[80 * 475 + b], 0x7E);
  EXPECT_EQ(Pixel(8 * b + 1, 475), 9) << "lit in the lower zone";
  EXPECT_EQ(Pixel(8 * b, 475), 0) << "the unit's dark edge";
  EXPECT_EQ(Pixel(8 * b + 1, 474), 0) << "between units";

  // Silence: two units a pass; the marker (unit 9) stays 37 passes and goes at the 38th.
  spectrum.barTarget.fill(0);
  // The hold time starts at 75 and loses decayStep, here 2, each pass: 1 is left after 37 passes,
  // and the 38th uses it up.
  for (int pass = 1; pass <= 38; ++pass) {
    DrawBars();
    // The bar shows 7, 5, 3, 1 and then no units. Unit 9 is checked apart because only the marker
    // lights it.
    const int barUnits = std::max(0, 9 - 2 * pass);
    for (int u = 0; u < 9; ++u) EXPECT_EQ(UnitLit(b, u), u < barUnits) << pass << " " << u;
    EXPECT_EQ(UnitLit(b, 9), pass < 38) << "pass " << pass;
  }
  EXPECT_EQ(LitUnits(b), 0);
  EXPECT_EQ(spectrum.peakLevel[5], 0);
}

TEST_F(Spectrum, WithoutDecayNothingFallsAndNoMarkerAges) {
  settings.fftMethod = 1;
  spectrum.barTarget[0] = 30;
  decayStep = 2;
  DrawBars();
  spectrum.barTarget.fill(0);
  // The decay step drives both the fall and the marker's ageing, so at 0 even 300 passes, far more
  // than the hold time, change nothing.
  decayStep = 0;
  for (int pass = 0; pass < 300; ++pass) DrawBars();
  EXPECT_EQ(LitUnits(8), 30);
  EXPECT_EQ(spectrum.peakTimer[0], 75);
}

TEST_F(Spectrum, TargetsAreCappedAtSixtyEightUnitsAndWideBarsFillTwoBytes) {
  settings.fftMethod = 2;
  // A new method changes the bars' places, so the old state is reset and the panel laid out, in
  // this order, before bars are drawn.
  ResetSpectrum();
  LayoutSpectrumPanel();
  spectrum.barTarget[31] = 200;
  decayStep = 2;
  DrawBars();
  // Method 2 has 32 bars of two bytes, and bar 31 is the last, at bytes 70 and 71. 7Fh and FEh
  // together leave one dark pixel at each outer edge.
  const int b = 8 + 2 * 31;
  for (int u = 0; u < 68; ++u) {
    EXPECT_EQ(vga().planes().Plane(0)[80 * (475 - 2 * u) + b], 0x7F) << u;
    EXPECT_EQ(vga().planes().Plane(0)[80 * (475 - 2 * u) + b + 1], 0xFE) << u;
  }
  EXPECT_EQ(Pixel(8 * b + 1, 341), 11) << "the top unit is in the red zone";
  // The stored peak is the capped 68, not the target of 200.
  EXPECT_EQ(spectrum.peakLevel[31], 68);
}

TEST_F(Spectrum, StereoBarsStandInTwoPanelsAndALowBarDropsAwayWithoutItsMarker) {
  settings.fftMethod = 4;
  ResetSpectrum();
  LayoutSpectrumPanel();
  spectrum.barTarget[0] = 3;   // left panel, byte 1
  // Right-hand bars start at index 32 whatever the left side holds; both panels use one-byte bars
  // here.
  spectrum.barTarget[32] = 2;  // right panel, byte 47
  decayStep = 2;
  DrawBars();
  EXPECT_EQ(LitUnits(1), 3);
  EXPECT_EQ(LitUnits(47), 2);
  spectrum.barTarget.fill(0);
  decayStep = 4;
  DrawBars();  // levels 2 and 1, both below one pass's fall
  // A bar whose level is below the decay step goes out whole and must not wrap below zero; the one
  // unit still lit is the marker on its old top.
  EXPECT_EQ(LitUnits(1), 1);
  EXPECT_TRUE(UnitLit(1, 2)) << "only the marker stays";
  EXPECT_TRUE(UnitLit(47, 1));
  EXPECT_EQ(LitUnits(47), 1);
}

TEST_F(Spectrum, LayoutsMoveQuitAndHelpAndSwitchingBetweenMonoMethodsRedrawsOnlyTheGrid) {
  auto at = [](const Button& b) { return std::array<int, 4>{b.x1, b.y1, b.x2, b.y2}; };
  // Method 1 after the full redraw of the fixture.
  EXPECT_EQ(at(quitButton), (std::array<int, 4>{1, 390, 51, 410}));
  EXPECT_EQ(at(helpButton), (std::array<int, 4>{589, 390, 639, 410}));
  EXPECT_EQ(Pixel(61, 334), 5);
  EXPECT_EQ(Pixel(579, 479), 7);
  // Unlit units are drawn too, in colour 10 in the red zone and 8 below it. Row 341 is unit 67,
  // the top one, and row 387 is unit 44, the last below the red zone.
  EXPECT_EQ(Pixel(65, 341), 10);
  EXPECT_EQ(Pixel(65, 387), 8);
  EXPECT_EQ(Pixel(64, 387), 0);
  EXPECT_EQ(Pixel(65, 386), 0);
  EXPECT_EQ(Pixel(4, 400), 4) << "Quit's face";

  settings.fftMethod = 5;
  ResetSpectrum();
  LayoutSpectrumPanel();
  EXPECT_EQ(at(quitButton), (std::array<int, 4>{295, 380, 345, 400}));
  EXPECT_EQ(at(helpButton), (std::array<int, 4>{295, 410, 345, 430}));
  EXPECT_EQ(Pixel(5, 334), 5);
  EXPECT_EQ(Pixel(635, 479), 7);
  EXPECT_EQ(Pixel(9, 341), 10);
  EXPECT_EQ(Pixel(377, 475), 8);
  EXPECT_EQ(Pixel(2, 400), 4);
  // Units stand on odd rows from 475 upward, so an even row such as 400 is dark inside a panel.
  EXPECT_EQ(Pixel(600, 400), 0) << "inside the right panel, between units";
  EXPECT_EQ(Pixel(280, 440), 4) << "the gap";

  settings.fftMethod = 2;
  ResetSpectrum();
  LayoutSpectrumPanel();
  EXPECT_EQ(at(quitButton), (std::array<int, 4>{1, 390, 51, 410}));
  EXPECT_EQ(Pixel(65, 341), 10);
  EXPECT_EQ(Pixel(64, 341), 0) << "a wide bar's left edge";
  // This point lay on the stereo layout's Quit button, which spanned columns 295 to 345 and rows
  // 380 to 400.
  EXPECT_EQ(Pixel(300, 390), 0) << "nothing of the stereo buttons is left";

  // Mono to mono: the grid changes, lit units go out, nothing else is touched.
  spectrum.barTarget[3] = 20;
  decayStep = 2;
  DrawBars();
  testing_support::Scribble(vga());
  const testing_support::PlaneSnapshot before(vga());
  settings.fftMethod = 1;
  ResetSpectrum();
  LayoutSpectrumPanel();
  // The expected pixel is worked out from the old one, so planes the redraw must leave alone are
  // checked as well.
  EXPECT_EQ(testing_support::Mismatches(vga(), before, 810,
                                        [](int x, int y, int old) {
                                          const int unit = (475 - y) / 2;
                                          // Columns 64 to 575 are the 64 one-byte bars. Outside
                                          // them, and on the rows between units, no pixel may
                                          // change.
                                          if (x < 64 || x >= 576 || y < 341 || y > 475 ||
                                              (475 - y) % 2 != 0) {
                                            return old;
                                          }
                                          const bool lit = x % 8 != 0 && x % 8 != 7;
                                          // Planes 1 and 3 carry the red zone, plane 3 the rest.
                                          if (unit >= 45) return (old & 4) | (lit ? 10 : 0);
                                          // Below the red zone plane 1 is left alone as well, so
                                          // its old bits survive along with those of plane 2.
                                          return (old & 6) | (lit ? 8 : 0);
                                        }),
            "");
}

TEST_F(Spectrum, TheDisplayPassDrawsBarsAndTheirDecayFromTheTickCredit) {
  settings.logScale = 0;
  // A loud tone on all channels while the song plays.
  PointFrames(128, 0xF, Tone(128, 12, 7));
  // 920 frames of 8 bytes. The lambda takes its own copy, so later changes to buffer_ cannot alter
  // what is played.
  const std::vector<std::uint8_t> frames(buffer_.begin(), buffer_.begin() + 7360);
  PlayFrames([frames](int frame, int slot) {
    return static_cast<std::int16_t>(frames[8 * frame + 2 * slot] | frames[8 * frame + 2 * slot + 1]
                                                                        << 8);
  });
  displayPass();
  const int tall = LitUnits(8 + 12);
  EXPECT_GT(tall, 20);
  EXPECT_EQ(LitUnits(8 + 40), 0);
  PlayFrames([](int, int) { return std::int16_t{0}; });
  displayPass();
  // The bar itself now stands three units lower, but its marker still lights the old top unit, so
  // the count drops by two.
  EXPECT_EQ(LitUnits(8 + 12), tall - 2) << "one tick's credit, barSpeed 128: two units";
  // The faster speed takes three units from the same credit, and the marker is still counted, so
  // the count falls by exactly three.
  settings.barSpeed = 255;
  displayPass();
  EXPECT_EQ(LitUnits(8 + 12), tall - 2 - 3);
  settings.spectrumOn = 0;
  displayPass();
  // The bar also keeps its last height: switching the analyser off stops the drawing but does not
  // clear the panel.
  EXPECT_EQ(LitUnits(8 + 12), tall - 5) << "switched off: not drawn";
}

}  // namespace
