/*
 * Checks how the host names of a folder become 8.3 DOS names, and how such names match wildcard
 * patterns. MapDirectoryNames takes all names of a folder together, because an alias depends on
 * which others collide with it, and answers them sorted by host name. A binding overrides the rule
 * for a program's name.
 */
#include "pc/dos/files/dos_names.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(DosNames, ShortNamesStayAndLongOnesGetStableAliases) {
  const auto entries = MapDirectoryNames(
      {"klisje_paa_klisje.mod", "ZONE-2A.mod", "readme", "Song.MOD", "song.mod",
       "klisje_paa_klisje_2.mod", ".hidden", "my song (final).mod", "a+b.txt", "archive.tar.gz"});
  std::map<std::string, std::string> dos;
  for (const auto& e : entries) dos[e.hostName] = e.dosName;
  EXPECT_EQ(dos["ZONE-2A.mod"], "ZONE-2A.MOD");
  EXPECT_EQ(dos["readme"], "README");
  // Names that differ only in case: the first in host order keeps the plain name.
  EXPECT_EQ(dos["Song.MOD"], "SONG.MOD");
  EXPECT_EQ(dos["song.mod"], "SONG~1.MOD");
  EXPECT_EQ(dos["klisje_paa_klisje.mod"], "KLISJE~1.MOD");
  EXPECT_EQ(dos["klisje_paa_klisje_2.mod"], "KLISJE~2.MOD");
  EXPECT_EQ(dos[".hidden"], "HIDDEN~1");
  EXPECT_EQ(dos["my song (final).mod"], "MYSONG~1.MOD");
  // A replaced character makes the name an alias, so it gets a number though it would fit.
  EXPECT_EQ(dos["a+b.txt"], "A_B~1.TXT");
  // Only the last dot starts the extension; "archive.tar" shortens to ARCHIV.
  EXPECT_EQ(dos["archive.tar.gz"], "ARCHIV~1.GZ");
  // The mapping does not depend on the order the host lists the folder in.
  auto reversed = MapDirectoryNames({"klisje_paa_klisje_2.mod", "klisje_paa_klisje.mod"});
  EXPECT_EQ(reversed[0].hostName, "klisje_paa_klisje.mod");
  EXPECT_EQ(reversed[0].dosName, "KLISJE~1.MOD");
}

TEST(DosNames, ProgramBindingNamesTheProgramAndItsCompanions) {
  const auto entries = MapDirectoryNames({"ondascope", "Ondascope.CFG", "ondascope_tests"},
                                         {NameBinding{"ondascope", "ONDASCOP", "EXE"}});
  // Capitals sort before small letters, so the CFG comes first.
  EXPECT_EQ(entries[0].dosName, "ONDASCOP.CFG");
  EXPECT_EQ(entries[1].dosName, "ONDASCOP.EXE");
  EXPECT_EQ(entries[2].dosName, "ONDASC~1");
}

TEST(DosNames, WildcardsFollowTheEightThreeFields) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // "*" alone asks for an empty extension, so it takes README but not SONG.MOD. "?" also matches
  // the padding after a short name, hence SNG fits SNG?.
  for (const Case& c : {Case{"SONG.MOD", "*.MOD", true}, Case{"SONG.MOD", "*.*", true},
                        Case{"SONG.MOD", "*", false}, Case{"README", "*", true},
                        Case{"SONG.MOD", "S?NG.*", true}, Case{"SNG.MOD", "SNG?.MOD", true},
                        Case{"SONG.MO", "*.MOD", false}, Case{"song.mod", "*.mod", true},
                        Case{"..", "*.*", true}, Case{"SONGS.MOD", "SONG.MOD", false}}) {
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

}  // namespace
}  // namespace pc
