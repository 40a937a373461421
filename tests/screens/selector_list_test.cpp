// The file selector's list without the window: movements through its 14 rows, the scroll
// thumb's geometry, the entries' names and order.
#include "screens/selector_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/fonts.h"
#include "support/panel_startup.h"
#include "support/test_machine.h"

namespace {

// One movement with its expected outcome. A ListPosition is given as count, top and row: top is
// the first visible entry counted from 1, row the highlight counted from 0, so the selected entry
// is top + row.
struct Move {
  const char* what;
  ListChange (*move)(ListPosition&);
  ListPosition before;
  std::size_t top, row;  // after
  ListChange change;
};

TEST(SelectorList, MovementsFollowTheirRules) {
  // In a list of 50 the last entry is selected at top 37, row 13, as 37 + 13 = 50. A page down in
  // 20 entries from top 1 would give 15, but the last full page starts at 20 − 13 = 7, so top
  // stops there. A page up from top 9 cannot go back 14 and stops at 1.
  const Move moves[] = {
      // Line up: the highlight, then the rows, then nothing.
      {"up inside the rows", LineUp, {50, 5, 3}, 5, 2, ListChange::kHighlight},
      {"up at the first row scrolls", LineUp, {50, 5, 0}, 4, 0, ListChange::kFull},
      {"up at the first entry", LineUp, {50, 1, 0}, 1, 0, ListChange::kNone},
      // Line down stops at the last entry.
      {"down inside the rows", LineDown, {50, 1, 0}, 1, 1, ListChange::kHighlight},
      {"down at the last row scrolls", LineDown, {50, 1, 13}, 2, 13, ListChange::kFull},
      {"down at the last entry", LineDown, {50, 37, 13}, 37, 13, ListChange::kNone},
      {"down in a short list's last entry", LineDown, {3, 1, 2}, 1, 2, ListChange::kNone},
      {"down in an empty list", LineDown, {0, 1, 0}, 1, 0, ListChange::kNone},
      // Page up: 14 back, then to the top, then the first row.
      {"page up far down", PageUp, {50, 30, 4}, 16, 4, ListChange::kFull},
      {"page up near the top", PageUp, {50, 9, 4}, 1, 4, ListChange::kFull},
      {"page up at the top", PageUp, {50, 1, 4}, 1, 0, ListChange::kHighlight},
      {"page up at the first entry", PageUp, {50, 1, 0}, 1, 0, ListChange::kNone},
      // Page down: 14 on, then the last page, then the last entry.
      {"page down far up", PageDown, {50, 1, 3}, 15, 3, ListChange::kFull},
      {"page down near the end", PageDown, {20, 1, 0}, 7, 0, ListChange::kFull},
      {"page down on the last page", PageDown, {20, 7, 0}, 7, 13, ListChange::kHighlight},
      {"page down at the last entry", PageDown, {20, 7, 13}, 7, 13, ListChange::kNone},
      {"page down in a short list", PageDown, {5, 1, 1}, 1, 4, ListChange::kHighlight},
      {"page down in an empty list", PageDown, {0, 1, 0}, 1, 0, ListChange::kNone},
      {"page down in a long list", PageDown, {1200, 1, 0}, 15, 0, ListChange::kFull},
  };
  for (const Move& m : moves) {
    // The movement changes its argument in place, so it works on a copy and the table's position
    // stays available for the count check.
    ListPosition list = m.before;
    EXPECT_EQ(m.move(list), m.change) << m.what;
    EXPECT_EQ(list.top, m.top) << m.what;
    EXPECT_EQ(list.row, m.row) << m.what;
    EXPECT_EQ(list.count, m.before.count) << m.what;
  }
}

TEST(SelectorList, PageDownReachesTheLastEntryOfAnyList) {
  // The counts sit on and just past whole pages (14 and 15, 28 and 29), and 70,000 is more than 16
  // bits can hold.
  for (std::size_t count : {1u, 14u, 15u, 28u, 29u, 400u, 401u, 1200u, 10'000u, 70'000u}) {
    ListPosition list{count, 1, 0};
    // Even 70,000 entries need only about 5,000 pages of 14, so the limit of 10,000 is not reached
    // by a working list. It keeps a movement that never reports kNone from hanging the test; the
    // selection check then decides.
    for (int i = 0; i < 10'000 && PageDown(list) != ListChange::kNone; ++i) {
    }
    EXPECT_EQ(list.Selected(), count) << count;
    EXPECT_LE(list.row, 13u) << count;
    // And back to the first.
    for (int i = 0; i < 10'000 && PageUp(list) != ListChange::kNone; ++i) {
    }
    EXPECT_EQ(list.Selected(), 1u) << count;
  }
}

TEST(SelectorList, PointingAtARowHighlightsOnlyAnEntry) {
  // With five entries from top 1, row 3 is entry 4 and row 5 would be entry 6. A refused row must
  // also leave the highlight where it was.
  ListPosition list{5, 1, 0};
  EXPECT_EQ(PointAtRow(list, 3), ListChange::kHighlight);
  EXPECT_EQ(list.row, 3u);
  EXPECT_EQ(PointAtRow(list, 3), ListChange::kNone) << "the same row draws nothing";
  EXPECT_EQ(PointAtRow(list, 5), ListChange::kNone) << "entry 6 does not exist";
  EXPECT_EQ(list.row, 3u);
}

TEST(SelectorList, ThumbGeometry) {
  struct Case {
    std::size_t count, top, row;
    int height, centre;
  };
  // The height is 169 × 14 / count, rounded, made even and kept at 2 or more. The centre is 75 +
  // height / 2 + (170 − height) × (selected − 1) / (count − 1). For 20 entries with the last
  // selected that is 118 high and 75 + 59 + 52 = 186. In the last case 168 × 34,999 / 69,999 =
  // 83.998 must round to 84, giving 160; cutting it off would give 159.
  const Case cases[] = {
      {0, 1, 0, 169, 160},         // short lists: the whole track
      {14, 1, 13, 169, 160},       //
      {15, 1, 0, 158, 154},        // 2366 / 15 = 157.7 → 158; at the top it starts at 75
      {15, 2, 13, 158, 166},       // at the last entry it ends at 245
      {17, 1, 0, 138, 144},        // 139.2 → 139, made even
      {20, 7, 13, 118, 186},       //
      {100, 1, 49, 24, 159},       // halfway: 75 + 12 + 146 × 49 / 99 (72.3 → 72)
      {2366, 1, 0, 2, 76},         // one pixel's worth: kept at 2
      {10'000, 9987, 13, 2, 244},  // the last of ten thousand: the thumb ends at 245
      {70'000, 35'000, 0, 2, 160},
  };
  for (const Case& c : cases) {
    const ThumbGeometry thumb = Thumb(ListPosition{c.count, c.top, c.row});
    EXPECT_EQ(thumb.height, c.height) << c.count << " " << c.top;
    EXPECT_EQ(thumb.centre, c.centre) << c.count << " " << c.top;
    // Whatever the rounding did, both ends of the thumb must stay on the track from 75 to 245.
    EXPECT_GE(thumb.centre - thumb.HalfHeight(), 75) << c.count;
    EXPECT_LE(thumb.centre + thumb.HalfHeight(), 245) << c.count;
  }
}

TEST(SelectorList, EntriesAreNamedInLowerCaseAndDirectoriesKnownByTheirAttribute) {
  // View pads the name with blanks to 12 characters, the length of a full 8.3 name with its dot;
  // Bare takes off the padding and a directory's backslash.
  const DirEntry file = MakeDirEntry("SONG.MOD", 0x20);
  EXPECT_EQ(file.View(), "song.mod    ");
  EXPECT_EQ(file.Bare(), "song.mod");
  EXPECT_FALSE(file.IsDirectory());
  const DirEntry directory = MakeDirEntry("SUB", 0x10);
  EXPECT_EQ(directory.View(), "sub\\        ");
  EXPECT_EQ(directory.Bare(), "sub");
  // Twelve characters leave no room for the backslash; the attribute still tells.
  const DirEntry full = MakeDirEntry("LONGNAME.DIR", 0x10);
  EXPECT_EQ(full.View(), "longname.dir");
  EXPECT_TRUE(full.IsDirectory());
  EXPECT_EQ(full.Bare(), "longname.dir");
  EXPECT_EQ(MakeDirEntry("..", 0x10).Bare(), "..");
  EXPECT_EQ(MakeDirEntry("\xA5\x80.MOD", 0x20).View(), "\xA4\x87.mod      ");
}

TEST(SelectorList, DirectoriesComeFirstThenFilesEachInCharacterOrder) {
  // "AB" has no extension but carries a file's attribute, so it must land among the files. A dot
  // sorts before the letters, which puts ".." ahead of "a" and "a.mod" ahead of "ab".
  std::vector<DirEntry> entries = {MakeDirEntry("B.MOD", 0x20), MakeDirEntry("ZED", 0x10),
                                   MakeDirEntry("A.MOD", 0x20), MakeDirEntry("..", 0x10),
                                   MakeDirEntry("AB", 0x20),    MakeDirEntry("A", 0x10),
                                   MakeDirEntry("AB.MOD", 0x20)};
  std::sort(entries.begin(), entries.end(), DirEntryBefore);
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) names.emplace_back(entry.Bare());
  EXPECT_EQ(names, (std::vector<std::string>{"..", "a", "zed", "a.mod", "ab", "ab.mod", "b.mod"}));
}

TEST(SelectorList, CaseConversionKnowsTwoNationalLetters) {
  // The text holds both letters in small and capital form, so each conversion must change one pair
  // and leave the other alone. Lowering afterwards does not restore the start, since the former
  // capitals become small too.
  std::string text = "Mix\xA4\x87-\xA5\x80 z";
  UpperName(text);
  EXPECT_EQ(text, "MIX\xA5\x80-\xA5\x80 Z");
  LowerName(text);
  EXPECT_EQ(text, "mix\xA4\x87-\xA4\x87 z");
}

TEST(SelectorList, ALongPathLineShowsItsEndBehindAnEllipsis) {
  testing_support::TestMachine t;
  testing_support::DrawPanelAsStartupDoes();
  SelectFont(kFontPanel);
  const std::string shortPath = "c:\\music\\*.mod";
  EXPECT_EQ(FitPathLine(shortPath, 240), shortPath);
  std::string deep = "c:";
  // Forty folders bring the path to 361 characters, so it is too long for the line in characters
  // as well as in pixels.
  for (int i = 0; i < 40; ++i) deep += "\\folder" + std::to_string(i);
  deep += "\\song.mod";  // past 255 characters as well
  ASSERT_GT(deep.size(), 255u);
  const ShortString line = FitPathLine(deep, 240);
  EXPECT_EQ(line.View().substr(0, 4), "... ");
  EXPECT_LE(TextWidth(line), 240);
  EXPECT_TRUE(deep.ends_with(line.View().substr(4)));
  // One character more would not fit.
  const std::string rest(line.View().substr(4));
  // Takes one more character from the path's end than the line shows. If this still fitted, the
  // line would have been cut shorter than necessary.
  const std::string longer = "... " + deep.substr(deep.size() - rest.size() - 1);
  EXPECT_GT(TextWidth(ShortString(longer)), 240);
}

}  // namespace
