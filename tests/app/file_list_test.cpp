// The file list from the command line and the one load step: patterns, the 500-name limit,
// the search errors, directories among the names, several arguments, the policy for damaged
// modules and the transport buttons that follow the loads.
#include "app/file_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "host/machine/playable_paths.h"
#include "screens/main_panel.h"
#include "support/archive_file.h"
#include "support/player.h"

namespace {

using testing_support::BoxWatcher;
using testing_support::Player;
using testing_support::ShowsText;
using Key = BoxWatcher::Key;

const testing_support::ModFile kSong = testing_support::ToneSong({{428, 339, 285, 214}});

// The song cut short inside its sample: the loader's "Sample Read".
std::vector<std::uint8_t> Truncated() {
  std::vector<std::uint8_t> bytes = kSong.Bytes();
  // The sample data stands last in a module file, so ten bytes off the end leave the header and
  // the patterns whole, and the load fails only at the sample.
  bytes.resize(bytes.size() - 10);
  return bytes;
}

// Copies the first `count` entries in list order into strings of their own, so a test may sort or
// compare them without touching the list itself.
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (std::uint16_t i = 0; i < fileList.count; ++i) {
    out.emplace_back(fileList.names[i].View());
  }
  return out;
}

TEST(FileList, AnArgumentWithoutExtensionLooksForAModule) {
  Player p;
  p.Write("SONG.MOD", kSong);
  p.Start({"song"});
  // The lower-case argument without extension comes out as "SONG.MOD": the list holds the bare
  // name in capitals, and the directory is kept apart with its closing backslash.
  EXPECT_EQ(Names(), std::vector<std::string>{"SONG.MOD"});
  EXPECT_EQ(fileList.directory, "C:\\");
  EXPECT_EQ(coreState.currentFileName, "SONG.MOD");
  EXPECT_TRUE(playing);
  EXPECT_EQ(moduleMask, "C:\\*.mod");
}

// A zip named on the command line: its modules become the list, and each plays in turn.
TEST(FileList, AZipOfThreeModulesPlaysThemOneAfterAnother) {
  Player p;
  const auto zip = p.t().root().path() / "three.zip";
  // The entries are written in the order c, a, b but expected as A, B, C, so the archive's own
  // order must not decide the playing order.
  testing_support::WriteArchive(zip, testing_support::ArchiveKind::kZip,
                                {{"c.mod", testing_support::ToneSong({{214}}).Bytes()},
                                 {"a.mod", kSong.Bytes()},
                                 {"b.mod", testing_support::ToneSong({{339}}).Bytes()}});
  p.Start(host::PlayableDosPaths(p.machine().dos().files(), zip));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.MOD", "B.MOD", "C.MOD"}));
  EXPECT_EQ(fileList.directory, "C:\\THREE.ZIP\\");
  EXPECT_EQ(moduleMask, "C:\\THREE.ZIP\\*.mod");
  // Each round checks the file now playing and then presses Enter for the next one. The press
  // after C.MOD is made too, but nothing is checked after it.
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) {
    EXPECT_EQ(coreState.currentFileName, name);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(coreState.loadFailed);
    p.Key(0x0D, pc::scan::kEnter);  // the next file
  }
}

// Amiga names play when named and when their folder is named; the selector's mask stays *.mod.
TEST(FileList, AFolderAndAnAmigaNamedModulePlay) {
  {
    // The inner block ends this Player before `alone` is made, because both runs work on the same
    // globals, such as fileList and coreState.
    Player p;
    p.Write("music/mod.first", kSong);
    p.Write("music/second.mod", testing_support::ToneSong({{339}}));
    const auto folder = p.t().root().path() / "music";
    p.Start(host::PlayableDosPaths(p.machine().dos().files(), folder));
    // "mod.first" has a five-letter extension and does not fit the DOS 8.3 form, so it is listed
    // under a short name: "MOD", the tail "~1" and the extension cut to "FIR".
    EXPECT_EQ(Names(), (std::vector<std::string>{"MOD~1.FIR", "SECOND.MOD"}));
    EXPECT_EQ(coreState.currentFileName, "MOD~1.FIR");
    EXPECT_TRUE(playing);
    EXPECT_EQ(moduleMask, "C:\\MUSIC\\*.mod");
  }
  Player alone;
  alone.Write("mod.first", kSong);
  alone.Start(
      host::PlayableDosPaths(alone.machine().dos().files(), alone.t().root().path() / "mod.first"));
  EXPECT_EQ(coreState.currentFileName, "MOD~1.FIR");
  EXPECT_TRUE(playing);
}

TEST(FileList, ASearchThatFindsNothingIsToldAndLoadsNothing) {
  struct Case {
    const char* argument;
    const char* text;
  };
  for (const Case c : {
           Case{"C:\\NONE.MOD", kFileNotFoundText}, Case{"C:\\NODIR\\X.MOD", kPathNotFoundText},
           Case{"A:\\X.MOD", kLoadingErrorText},  // a floppy drive without a disk
           Case{"C:\\SUB\\", kFileNotFoundText},  // looks for a file named ".MOD" there
       }) {
    SCOPED_TRACE(c.argument);
    Player p;
    std::filesystem::create_directory(p.t().root().path() / "SUB");
    // The watcher has to stand before Start, since the search runs there and its message box comes
    // up during that call.
    BoxWatcher boxes(p.machine());
    p.Start({c.argument});
    // This must stop the case when it fails, because the lines below read the first box seen.
    ASSERT_EQ(boxes.seen().size(), 1u);
    // The box only tells of the error; it puts no question, so no answer is prepared for it.
    EXPECT_FALSE(boxes.seen()[0].ask);
    EXPECT_TRUE(ShowsText(boxes.seen()[0], c.text));
    EXPECT_EQ(fileList.count, 0);
    EXPECT_EQ(fileList.current, 0);
    EXPECT_FALSE(coreState.moduleLoaded);
    EXPECT_EQ(playButton.enabledLevel, 0);
  }
}

TEST(FileList, APatternKeepsTheFirst500Matches) {
  Player p;
  const std::vector<std::uint8_t> bytes = kSong.Bytes();
  // Three more than the limit of 500, so the list has to stop while matches are still left.
  for (int i = 0; i < 503; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MODS/S%03d.MOD", i);
    p.t().root().Write(name, bytes);
  }
  p.t().root().Write("MODS/OTHER.TXT", std::string("no"));
  p.Start({"C:\\MODS\\*.MOD"});
  EXPECT_EQ(fileList.count, 500);
  EXPECT_EQ(fileList.current, 1);
  EXPECT_EQ(fileList.directory, "C:\\MODS\\");
  // `current` counts from one and the array from zero, so current 1 is names[0].
  EXPECT_EQ(coreState.currentFileName, std::string(fileList.names[0].View()));
  EXPECT_TRUE(playing);
  // These checks hold whichever 500 of the 503 were kept: "S000.MOD" has eight characters and
  // reads ".MOD" from index 4. The nine characters of "OTHER.TXT" would fail them.
  for (const std::string& name : Names()) {
    EXPECT_EQ(name.size(), 8u);
    EXPECT_EQ(name.substr(4), ".MOD");
  }
}

TEST(FileList, DirectoriesMatchTooAndAreSteppedOver) {
  Player p;
  BoxWatcher boxes(p.machine());
  std::filesystem::create_directories(p.t().root().path() / "MODS" / "SUB");
  p.t().root().Write("MODS/A.MOD", kSong.Bytes());
  p.Start({"C:\\MODS\\*.*"});
  std::vector<std::string> names = Names();
  // Only this copy is sorted, so the comparison does not depend on the order in which the
  // directory was read.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.MOD", "SUB"}));
  // Names() is called afresh because `current` is a position in the unsorted list; the sorted copy
  // would give another entry.
  EXPECT_EQ(Names()[fileList.current - 1], "A.MOD");
  EXPECT_TRUE(playing);
  EXPECT_TRUE(boxes.seen().empty()) << "a file that cannot be opened is never asked about";
}

// Files of the list made unreadable or taken away after the list was built: each is stepped
// over when its turn comes, without a box; at the last one the music stops with no module.
// The program tells the host of each read, so that the host can say why it failed.
std::vector<std::pair<std::string, std::uint8_t>> reads;
// Copies both the path and the value loadError has at this moment, so each entry keeps its own
// result after later reads.
void RecordRead(std::string_view path) {
  reads.emplace_back(path, loadError);
}

TEST(FileList, FilesGoneOrUnreadableSinceTheListingAreSteppedOver) {
  Player p;
  BoxWatcher boxes(p.machine());
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD", "D.MOD", "E.MOD"}) {
    p.t().root().Write(std::string("L/") + name, kSong.Bytes());
  }
  // All five files are still good here, so the list takes them all; they are spoiled only after
  // A.MOD has started.
  p.Start({"C:\\L\\A.MOD", "C:\\L\\B.MOD", "C:\\L\\C.MOD", "C:\\L\\D.MOD", "C:\\L\\E.MOD"});
  ASSERT_EQ(fileList.count, 5);
  ASSERT_EQ(coreState.currentFileName, "A.MOD");
  const auto folder = p.t().root().path() / "L";
  // B deleted, C a folder now, D unreadable (which root can read all the same), E a link to
  // nothing.
  std::filesystem::remove(folder / "B.MOD");
  // The file has to go first, since a directory cannot be created under a name that a file still
  // holds.
  std::filesystem::remove(folder / "C.MOD");
  std::filesystem::create_directory(folder / "C.MOD");
  std::filesystem::permissions(folder / "D.MOD", std::filesystem::perms::none);
  const bool rootReads = ::geteuid() == 0;
  std::filesystem::remove(folder / "E.MOD");
  std::filesystem::create_symlink(folder / "gone.mod", folder / "E.MOD");
  reads.clear();
  startRequest.moduleRead = RecordRead;
  // One key press runs through all the spoiled files: B, C, D and E are tried in turn with no
  // further key. For root it ends at D, which loads, and the second press below tries E.
  p.Key(0x0D, pc::scan::kEnter);
  if (rootReads) {
    EXPECT_EQ(coreState.currentFileName, "D.MOD") << "root reads a file whatever its mode";
    EXPECT_TRUE(playing);
    p.Key(0x0D, pc::scan::kEnter);
  }
  startRequest.moduleRead = nullptr;
  EXPECT_FALSE(playing);
  EXPECT_FALSE(coreState.moduleLoaded);
  EXPECT_TRUE(coreState.loadFailed);
  // After the last failure `current` stays on entry 5 and does not run past the end of the list.
  EXPECT_EQ(fileList.current, 5);
  EXPECT_EQ(playButton.enabledLevel, 0);
  EXPECT_TRUE(boxes.seen().empty());
  std::vector<std::string> failed;
  // `reads` also holds reads that succeeded, such as D.MOD for root, so only those with the
  // not-found code are picked out. The folder, the unreadable file and the dangling link all give
  // that same code.
  for (const auto& [path, code] : reads) {
    if (code == load_error::kFileNotFound) failed.push_back(path);
  }
  std::vector<std::string> expected = {"C:\\L\\B.MOD", "C:\\L\\C.MOD", "C:\\L\\D.MOD",
                                       "C:\\L\\E.MOD"};
  // Index 2 is D.MOD, which root has read without error.
  if (rootReads) expected.erase(expected.begin() + 2);
  EXPECT_EQ(failed, expected);
  std::filesystem::permissions(folder / "D.MOD", std::filesystem::perms::owner_all);
}

TEST(FileList, SeveralArgumentsAreListedInTheirOrderWithTheirDirectories) {
  Player p;
  BoxWatcher boxes(p.machine());
  p.t().root().Write("B/Y.MOD", kSong.Bytes());
  p.t().root().Write("A/X.MOD", kSong.Bytes());
  p.t().root().Write("B/Z1.MOD", kSong.Bytes());
  // The box names no file: the host hears which argument it was, to name it.
  static std::vector<std::pair<std::size_t, std::uint16_t>> told;
  // `told` is static so that the lambda can reach it without a capture. It therefore outlives a
  // run of the test and is emptied first.
  told.clear();
  startRequest.searchFailed = [](std::size_t argument, std::uint16_t dosError) {
    told.emplace_back(argument, dosError);
  };
  p.Start({"C:\\B\\Y.MOD", "C:\\MISSING.MOD", "C:\\A\\X", "C:\\B\\Z*.MOD"});
  startRequest.searchFailed = nullptr;
  ASSERT_EQ(boxes.seen().size(), 1u) << "the missing one";
  EXPECT_TRUE(ShowsText(boxes.seen()[0], kFileNotFoundText));
  // Arguments are counted from one, so the missing file is number 2; the other 2 is the DOS error
  // for a file not found.
  EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::uint16_t>>{{2, 2}}));
  // Four arguments give three entries: the missing one leaves no gap, and X.MOD moves up to
  // position 2.
  ASSERT_EQ(fileList.count, 3);
  EXPECT_EQ(FileListPath(1), "C:\\B\\Y.MOD");
  // The path is built with the entry's own directory, A, although fileList.directory holds B at
  // this time. The argument "X" has also gained its extension.
  EXPECT_EQ(FileListPath(2), "C:\\A\\X.MOD");
  EXPECT_EQ(FileListPath(3), "C:\\B\\Z1.MOD");
  EXPECT_EQ(fileList.directory, "C:\\B\\");
  EXPECT_EQ(moduleMask, "C:\\B\\*.mod");
  p.Key(0x0D, pc::scan::kEnter);
  EXPECT_EQ(fileList.current, 2);
  EXPECT_EQ(coreState.currentFileName, "X.MOD");
  EXPECT_TRUE(playing);
}

TEST(FileList, TheDefectiveModulePolicyKeepsOrDropsAndAsksOnlyOverThePanel) {
  struct Case {
    const char* what;
    // As the rows show, 0 drops a damaged module, 1 keeps it and 2 asks. None of them matters for
    // a file that cannot be opened.
    std::uint8_t policy;
    bool picture;
    const char* file;
    std::uint8_t answer;  // the key given to a question: Enter or Esc
    bool asked;
    bool kept;
  };
  const Case cases[] = {
      {"ask, OK", 2, false, "C:\\CUT.MOD", 0x0D, true, true},
      {"ask, cancel", 2, false, "C:\\CUT.MOD", 0x1B, true, false},
      {"ask over the picture", 2, true, "C:\\CUT.MOD", 0x0D, false, false},
      {"skip always", 0, false, "C:\\CUT.MOD", 0x0D, false, false},
      {"load always", 1, false, "C:\\CUT.MOD", 0x0D, false, true},
      {"a file that is not there", 1, false, "C:\\NONE.MOD", 0x0D, false, false},
      {"nor asked about", 2, false, "C:\\NONE.MOD", 0x0D, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player p;
    p.t().root().Write("CUT.MOD", Truncated());
    // Starting without arguments leaves nothing loaded, so the LoadFile below is the only load
    // whose result is checked.
    p.Start({});
    BoxWatcher boxes(p.machine());
    // The answer is laid ready before the load because the question is put and answered inside
    // LoadFile. In rows where nothing is asked it stays unused.
    boxes.Answer({Key{c.answer, c.answer == 0x0D ? pc::scan::kEnter : pc::scan::kEsc}});
    settings.defectivePolicy = c.policy;
    coreState.pictureMode = c.picture;
    LoadFile(c.file);
    ASSERT_EQ(boxes.seen().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_TRUE(boxes.seen()[0].ask);
      EXPECT_TRUE(ShowsText(boxes.seen()[0], "Error: Sample Read. Load anyway?"));
    }
    EXPECT_EQ(coreState.moduleLoaded, c.kept);
    EXPECT_EQ(coreState.loadFailed, !c.kept);
    EXPECT_EQ(playing, c.kept);
    // Over the picture the panel's buttons are left as they are.
    EXPECT_EQ(playButton.enabledLevel, c.kept && !c.picture ? 1 : 0);
  }
}

TEST(FileList, LoadsEnableAndDisableTheTransport) {
  Player p;
  p.Write("A.MOD", kSong);
  p.t().root().Write("B.MOD", Truncated());
  p.Start({"C:\\A.MOD", "C:\\B.MOD"});
  // Set after A.MOD has loaded, so it acts on B.MOD alone, which is then dropped without a
  // question box.
  settings.defectivePolicy = 0;
  EXPECT_EQ(playButton.enabledLevel, 1);
  EXPECT_EQ(stopButton.enabledLevel, 1);
  EXPECT_TRUE(playButton.latched);
  // Moves on to the cut B.MOD, the last entry. Its load fails, so the transport goes from enabled
  // to disabled with no file left to try.
  p.Key(0x0D, pc::scan::kEnter);
  for (Button* b :
       {&playButton, &pauseButton, &stopButton, &previousPatternButton, &nextPatternButton}) {
    EXPECT_EQ(b->enabledLevel, 0) << b->caption.Str();
  }
  EXPECT_FALSE(playButton.latched);
  EXPECT_EQ(previousFileButton.enabledLevel, 1) << "only the file buttons stay usable";
  // Of the two files only A.MOD can load under this policy, so the playing state checked below
  // means that the click went back to it and that a good load enables the transport again.
  p.Click(455, 595);
  EXPECT_EQ(playButton.enabledLevel, 1);
  EXPECT_EQ(nextPatternButton.enabledLevel, 1);
  EXPECT_TRUE(playButton.latched);
  EXPECT_TRUE(playing);
}

}  // namespace
