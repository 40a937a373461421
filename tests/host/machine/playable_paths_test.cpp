// What the files a user names become for the program: folders and archives give their modules
// in name order, anything else its own DOS path.
#include "host/machine/playable_paths.h"

#include <gtest/gtest.h>

#include "support/archive_file.h"
#include "support/test_machine.h"

namespace host {
namespace {

using testing_support::ArchiveKind;
using testing_support::TestMachine;
using testing_support::WriteArchive;
using Paths = std::vector<std::string>;

// The view carries no terminator, so the archived file holds just the characters of the text.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Either the ending .mod or the beginning mod. is enough, in capitals or not, but something must
// stand on its other side: "mod.", ".mod" and a bare "mod" fail. "song.mod.gz" fails as well,
// being an archive that holds a module.
TEST(PlayablePaths, ModulesAreNamedEitherWay) {
  for (const char* name : {"song.mod", "SONG.MOD", "mod.song", "MOD.Loving_is_easy.pp"}) {
    EXPECT_TRUE(IsModuleName(name)) << name;
  }
  for (const char* name : {"song.txt", "mod", ".mod", "mod.", "model.xm", "song.mod.gz"}) {
    EXPECT_FALSE(IsModuleName(name)) << name;
  }
}

TEST(PlayablePaths, AFolderGivesItsModulesAndThoseOfItsArchivesInNameOrder) {
  TestMachine t;
  const auto& root = t.root();
  root.Write("music/b.mod", "b");
  root.Write("music/mod.Amiga", "a");
  root.Write("music/notes.txt", "not a module");
  root.Write("music/sub/deeper.mod", "left alone: folders in the folder are not entered");
  // Unlike folders on the disk, folders inside an archive are entered, so in/a.mod counts;
  // readme.txt does not.
  WriteArchive(root.path() / "music/c pack.zip", ArchiveKind::kZip,
               {{"z.mod", Bytes("z")}, {"readme.txt", Bytes("r")}, {"in/a.mod", Bytes("a")}});
  // A gz file is written here without a name for its content; the module is called D.MOD after the
  // archive less its .gz.
  WriteArchive(root.path() / "music/d.mod.gz", ArchiveKind::kGz, {{"", Bytes("d")}});
  const auto& files = t.machine().dos().files();
  // An archive's modules stand where its own name sorts, between B.MOD and MOD~1.AMI. The paths
  // are in DOS 8.3 form: "c pack.zip" loses its space and becomes CPACK~1.ZIP, and the ending
  // Amiga is cut to AMI.
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "music"),
            (Paths{"C:\\MUSIC\\B.MOD", "C:\\MUSIC\\CPACK~1.ZIP\\IN\\A.MOD",
                   "C:\\MUSIC\\CPACK~1.ZIP\\Z.MOD", "C:\\MUSIC\\DMOD~1.GZ\\D.MOD",
                   "C:\\MUSIC\\MOD~1.AMI"}));
  // A folder without modules is handed on as it is.
  std::filesystem::create_directory(root.path() / "nothing");
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "nothing"), (Paths{"C:\\NOTHING"}));
}

TEST(PlayablePaths, AnArchiveGivesItsModulesOrElseEveryFileOrElseItself) {
  TestMachine t;
  const auto& root = t.root();
  // Stored as c, A, b, the modules come out as A, B, C, and the text file is left out because
  // there are modules.
  WriteArchive(root.path() / "three.zip", ArchiveKind::kZip,
               {{"c.mod", Bytes("c")},
                {"A.mod", Bytes("a")},
                {"b.mod", Bytes("b")},
                {"info.txt", Bytes("i")}});
  // SONG is no module name, so with no module in the archive its files are given instead.
  WriteArchive(root.path() / "song.mdz", ArchiveKind::kZip, {{"SONG", Bytes("s")}});
  WriteArchive(root.path() / "empty.tar", ArchiveKind::kTar, {});
  root.Write("broken.lha", "not an archive");
  const auto& files = t.machine().dos().files();
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "three.zip"),
            (Paths{"C:\\THREE.ZIP\\A.MOD", "C:\\THREE.ZIP\\B.MOD", "C:\\THREE.ZIP\\C.MOD"}));
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "song.mdz"), (Paths{"C:\\SONG.MDZ\\SONG"}));
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "empty.tar"), (Paths{"C:\\EMPTY.TAR"}));
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "broken.lha"), (Paths{"C:\\BROKEN.LHA"}));
  // A file, or a name that is not there yet, is its own DOS path; a drop leaves out what lies
  // on no drive.
  root.Write("plain.mod", "p");
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "plain.mod"), (Paths{"C:\\PLAIN.MOD"}));
  // A wildcard is handed on unexpanded, as a DOS path.
  EXPECT_EQ(PlayableDosPaths(files, root.path() / "*.mod"), (Paths{"C:\\*.MOD"}));
  // /proc/version lies outside the test's drive and is dropped from the list, while the archive is
  // opened as above.
  EXPECT_EQ(DroppedDosPaths(files, {"/proc/version", root.path() / "song.mdz"}),
            (Paths{"C:\\SONG.MDZ\\SONG"}));
}

}  // namespace
}  // namespace host
