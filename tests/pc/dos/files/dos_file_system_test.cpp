// DOS's view of host files, through the services the program calls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include "pc/program_interface.h"
#include "support/test_machine.h"

namespace pc {
namespace {

using testing_support::TestMachine;

// Gathers the names a search finds, in a set so that the order of finding does not matter. `error`
// takes the result of FindFirst alone; the FindNext failure that ends the loop is not reported.
std::set<std::string> List(std::string_view pattern, std::uint8_t attributes,
                           std::uint16_t* error = nullptr) {
  std::set<std::string> names;
  DosFindData data;
  DosResult result = dos::FindFirst(pattern, attributes, data);
  if (error != nullptr) *error = result.error;
  while (result.ok()) {
    names.insert(data.name);
    result = dos::FindNext(data);
  }
  return names;
}

TEST(DosFiles, LongHostNamesRoundTripThroughTheirAliases) {
  TestMachine t;
  t.root().Write("Songs Folder/klisje_paa_klisje.mod", "first");
  t.root().Write("Songs Folder/klisje_paa_klisje_remix.mod", "second");
  // The folder's twelve letters and space are over the eight a DOS name holds, so the space goes,
  // six letters stay and "~1" follows. The two songs share their first six letters and differ only
  // in the number.
  EXPECT_EQ(List("C:\\*.*", 0x10), (std::set<std::string>{"SONGSF~1"}));
  EXPECT_EQ(List("C:\\SONGSF~1\\*.MOD", 0x20),
            (std::set<std::string>{"KLISJE~1.MOD", "KLISJE~2.MOD"}));

  // Lookup ignores case. The six bytes of "second" prove that ~2 stands for the remix, and the
  // zeroed buffer ends the text for the comparison.
  const DosResult file = dos::Open("C:\\songsf~1\\KLISJE~2.mod", 0);
  ASSERT_TRUE(file.ok());
  char text[16] = {};
  EXPECT_EQ(dos::Read(static_cast<std::uint16_t>(file.value), text, sizeof text).value, 6u);
  EXPECT_STREQ(text, "second");
  dos::Close(static_cast<std::uint16_t>(file.value));

  auto& files = t.machine().dos().files();
  const auto dosPath = files.DosPathOf(t.root().path() / "Songs Folder/klisje_paa_klisje.mod");
  ASSERT_TRUE(dosPath);
  EXPECT_EQ(*dosPath, "C:\\SONGSF~1\\KLISJE~1.MOD");
  std::filesystem::path host;
  ASSERT_TRUE(files.HostPathOf(*dosPath, host).ok());
  EXPECT_EQ(host, t.root().path() / "Songs Folder/klisje_paa_klisje.mod");
  // A name that does not exist yet keeps its (upper-cased) spelling.
  EXPECT_EQ(*files.DosPathOf(t.root().path() / "new.mod"), "C:\\NEW.MOD");

  // A folder that sorts first appears beside it: the aliases given stay with their names
  // (other programs make and remove such folders at any time), the newcomer gets the next.
  t.root().Write("Songs F1/x.mod", "third");
  // Asked before the newcomer's own alias. "Songs F1" also shortens to SONGSF and sorts before
  // "Songs Folder" ('1' before 'o'), so numbering the folder afresh would give it ~1 and leave the
  // earlier DOS path pointing to the wrong folder.
  ASSERT_TRUE(files.HostPathOf(*dosPath, host).ok());
  EXPECT_EQ(host, t.root().path() / "Songs Folder/klisje_paa_klisje.mod");
  EXPECT_EQ(*files.DosPathOf(t.root().path() / "Songs F1"), "C:\\SONGSF~2");
}

TEST(DosFiles, AccessModesAndShortReads) {
  TestMachine t;
  const auto readOnly = t.root().Write("LOCKED.MOD", "0123456789");
  ::chmod(readOnly.c_str(), 0444);
  std::filesystem::create_directory(t.root().path() / "DIR");

  // Mode 2 is read and write, mode 1 write only, mode 0 read only. Both writing modes are refused
  // on the read-only file, while a folder is refused even for reading.
  EXPECT_EQ(dos::Open("LOCKED.MOD", 2).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos::Open("LOCKED.MOD", 1).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos::Open("DIR", 0).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos::Open("MISSING.MOD", 0).error, dos_error::kFileNotFound);
  // A missing folder on the way is a different error from a missing file at the end of a good
  // path.
  EXPECT_EQ(dos::Open("NODIR\\X.MOD", 0).error, dos_error::kPathNotFound);

  const DosResult file = dos::Open("locked.mod", 0);
  ASSERT_TRUE(file.ok());
  const auto handle = static_cast<std::uint16_t>(file.value);
  // Origin 2 counts from the end, so offset 0 answers the size, 10. Origin 0 then sets position 4,
  // which leaves 10 - 4 = 6 bytes for the read of 32.
  EXPECT_EQ(dos::Seek(handle, 2, 0).value, 10u);
  EXPECT_EQ(dos::Seek(handle, 0, 4).value, 4u);
  char buffer[32];
  EXPECT_EQ(dos::Read(handle, buffer, 32).value, 6u) << "a short read says how much arrived";
  // At the end of the file a read brings 0 bytes.
  EXPECT_EQ(dos::Read(handle, buffer, 32).value, 0u);
  EXPECT_TRUE(dos::Close(handle).ok());
  EXPECT_EQ(dos::Close(handle).error, dos_error::kInvalidHandle);
}

TEST(DosFiles, SearchAttributesAndErrors) {
  TestMachine t;
  t.root().Write("SUB/A.MOD", "a");
  t.root().Write("SUB/.hidden.mod", "h");
  std::filesystem::create_directory(t.root().path() / "SUB/INNER");

  // The mask widens step by step: 0x20 gives plain files, 0x30 adds directories (0x10) and with
  // them the dot entries, and 0x3F also holds the hidden bit (0x02), which brings in the host's
  // dot file.
  EXPECT_EQ(List("C:\\SUB\\*.*", 0x20), (std::set<std::string>{"A.MOD"}));
  EXPECT_EQ(List("C:\\SUB\\*.*", 0x30), (std::set<std::string>{".", "..", "A.MOD", "INNER"}));
  EXPECT_EQ(List("C:\\SUB\\*.*", 0x3F),
            (std::set<std::string>{".", "..", "A.MOD", "INNER", "HIDDEN~1.MOD"}));
  EXPECT_EQ(List("C:\\*.*", 0x30), (std::set<std::string>{"SUB"})) << "the root has no dot entries";

  std::uint16_t error = 0;
  // A pattern with wildcards that matches nothing answers "no more files", whereas a plain name
  // that is missing, as in the next search, answers "file not found".
  List("C:\\SUB\\*.XM", 0x3F, &error);
  EXPECT_EQ(error, dos_error::kNoMoreFiles);
  List("C:\\SUB\\B.MOD", 0x3F, &error);
  EXPECT_EQ(error, dos_error::kFileNotFound);
  List("C:\\NONE\\*.MOD", 0x3F, &error);
  EXPECT_EQ(error, dos_error::kPathNotFound);
  List("A:\\*.*", 0x3F, &error);
  EXPECT_EQ(error, dos_error::kDriveNotReady) << "a floppy drive without a disk";
}

// A search answers each entry's size and attributes as the host has them; a folder searched
// again at once is answered from what the first search found, except after a write through DOS.
TEST(DosFiles, SearchSeesSizesAndWhatDosWrote) {
  TestMachine t;
  t.root().Write("SONGS/A.MOD", "abc");
  const auto locked = t.root().Write("SONGS/B.MOD", "b");
  ::chmod(locked.c_str(), 0444);
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot stand in
  // a function that returns one.
  const auto find = [](std::string_view pattern) {
    DosFindData data;
    EXPECT_TRUE(dos::FindFirst(pattern, 0x20, data).ok()) << pattern;
    return data;
  };
  // These searches come before the write on purpose: they let the folder's listing be remembered
  // with A.MOD at 3 bytes, so the last check would see 3 again if the write did not renew it.
  EXPECT_EQ(find("C:\\SONGS\\A.MOD").size, 3u);
  EXPECT_EQ(find("C:\\SONGS\\B.MOD").attributes & dos_attribute::kReadOnly,
            dos_attribute::kReadOnly);
  EXPECT_EQ(find("C:\\SONGS\\A.MOD").attributes & dos_attribute::kReadOnly, 0);

  const DosResult file = dos::Open("C:\\SONGS\\A.MOD", 1);
  ASSERT_TRUE(file.ok());
  const auto handle = static_cast<std::uint16_t>(file.value);
  const std::uint8_t more[5] = {1, 2, 3, 4, 5};
  // Opening for writing keeps the contents. From the end, at 3, five more bytes make the 8 that
  // the next search must report.
  ASSERT_EQ(dos::Seek(handle, 2, 0).value, 3u);
  EXPECT_EQ(t.machine().dos().files().Write(handle, more, 5).value, 5u);
  EXPECT_TRUE(dos::Close(handle).ok());
  EXPECT_EQ(find("C:\\SONGS\\A.MOD").size, 8u);
}

// The program file whose data the executable carries inside: DOS reads, seeks, sizes and lists
// those bytes in place of the host file's, and writes nothing.
TEST(DosFiles, APresentedFileReadsAsItsBytes) {
  TestMachine t;
  const auto host = t.root().Write("BIN/ondascope", "the host's executable");
  // Nine bytes, against the 21 of the host file's text, so the size alone tells which of the two
  // DOS answers with.
  static const std::uint8_t kBytes[] = {'M', 'Z', 1, 2, 3, 4, 5, 6, 7};
  t.machine().dos().files().PresentFile(host, kBytes);
  // The presented bytes belong to the host path, and this binding gives that path its DOS name.
  // Without it the extensionless host file would not be found as ONDASCOP.EXE.
  t.machine().dos().files().AddNameBinding(host.parent_path(),
                                           NameBinding{"ondascope", "ONDASCOP", "EXE"});

  DosFindData data;
  ASSERT_TRUE(dos::FindFirst("C:\\BIN\\ONDASCOP.EXE", 0x20, data).ok());
  EXPECT_EQ(data.size, sizeof kBytes);
  EXPECT_EQ(data.attributes & dos_attribute::kReadOnly, dos_attribute::kReadOnly);
  EXPECT_EQ(dos::Open("C:\\BIN\\ONDASCOP.EXE", 1).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos::Open("C:\\BIN\\ONDASCOP.EXE", 2).error, dos_error::kAccessDenied);
  // The second round shows that closing a handle leaves the presented bytes there to be opened
  // again.
  for (int twice = 0; twice < 2; ++twice) {
    const DosResult file = dos::Open("C:\\BIN\\ondascop.exe", 0);
    ASSERT_TRUE(file.ok());
    const auto handle = static_cast<std::uint16_t>(file.value);
    // Three before the end is 9 - 3 = 6, so the read of eight gets only the last three bytes: 5, 6
    // and 7.
    EXPECT_EQ(dos::Seek(handle, 2, -3).value, sizeof kBytes - 3);
    std::uint8_t tail[8] = {};
    EXPECT_EQ(dos::Read(handle, tail, sizeof tail).value, 3u);
    EXPECT_EQ(tail[0], 5);
    EXPECT_EQ(tail[2], 7);
    EXPECT_TRUE(dos::Close(handle).ok());
  }
}

TEST(DosFiles, DrivesAndFullPaths) {
  TestMachine t;
  std::filesystem::create_directory(t.root().path() / "SUB");
  // Drives count from 0 for A, so 2 is C, where the machine starts.
  EXPECT_EQ(dos::CurrentDrive(), 2);
  EXPECT_EQ(dos::SelectDrive(0), 3) << "selecting answers the number of drives";
  EXPECT_EQ(dos::CurrentDrive(), 0) << "an empty floppy drive can be selected";
  dos::SelectDrive(5);
  EXPECT_EQ(dos::CurrentDrive(), 0) << "a drive that does not exist is refused";
  // Back to C, since the relative paths below are resolved against the current drive and its
  // directory.
  dos::SelectDrive(2);

  ASSERT_TRUE(dos::ChangeDirectory("sub").ok());
  std::string path;
  // FullPath works on the text alone: neither SONG nor the folder OTHER below exists. From C:\SUB,
  // ".." removes SUB, "." drops out, and the letters become capitals.
  ASSERT_TRUE(dos::FullPath("song", path).ok());
  EXPECT_EQ(path, "C:\\SUB\\SONG");
  ASSERT_TRUE(dos::FullPath("..\\other\\.\\x.mod", path).ok());
  EXPECT_EQ(path, "C:\\OTHER\\X.MOD");
  ASSERT_TRUE(dos::FullPath("C:\\DIR\\", path).ok());
  EXPECT_EQ(path, "C:\\DIR\\") << "a trailing backslash is kept";
  // A path with a drive letter starts from that drive's own current directory, here the root of A,
  // not from C:\SUB. No disk is needed for it.
  ASSERT_TRUE(dos::FullPath("A:x", path).ok());
  EXPECT_EQ(path, "A:\\X");
  EXPECT_EQ(dos::FullPath("Q:x", path).error, dos_error::kInvalidDrive);
  EXPECT_EQ(dos::ChangeDirectory("C:\\NOWHERE").error, dos_error::kPathNotFound);
}

// Answers up to 63 bytes of the file as text. A failed open becomes "error" and its number, so
// that a comparison with the expected text shows the cause.
std::string ReadAll(std::string_view path) {
  const DosResult file = dos::Open(path, 0);
  if (!file.ok()) return "error " + std::to_string(file.error);
  char text[64] = {};
  const DosResult got = dos::Read(static_cast<std::uint16_t>(file.value), text, sizeof text - 1);
  dos::Close(static_cast<std::uint16_t>(file.value));
  return std::string(text, got.value);
}

// True only if the file was created and the whole text written; a short write counts as failure.
// `error` takes the result of Create, not that of Write. The length is passed in 16 bits, so the
// text must stay below 64 KB.
bool CreateWith(std::string_view path, std::string_view text, std::uint16_t* error = nullptr) {
  const DosResult file = dos::Create(path);
  if (error != nullptr) *error = file.error;
  if (!file.ok()) return false;
  const auto handle = static_cast<std::uint16_t>(file.value);
  const DosResult put = dos::Write(handle, text.data(), static_cast<std::uint16_t>(text.size()));
  dos::Close(handle);
  return put.ok() && put.value == text.size();
}

TEST(DosFiles, CreateMakesOrEmptiesAFileAndRefusesWhatItCannotWrite) {
  TestMachine t;
  auto& files = t.machine().dos().files();
  files.AddNameBinding(t.root().path(), NameBinding{"ondascope", "ONDASCOP", "EXE"});
  ASSERT_TRUE(CreateWith("C:\\ONDASCOP.CFG", "long first text"));
  EXPECT_TRUE(std::filesystem::exists(t.root().path() / "ondascope.cfg"))
      << "beside the program, the program's host name";
  // The second text is shorter (6 bytes against 15), so a file that was not emptied would read
  // "secondirst text".
  ASSERT_TRUE(CreateWith("C:\\ondascop.cfg", "second"));
  EXPECT_EQ(ReadAll("C:\\ONDASCOP.CFG"), "second") << "emptied, then written";
  ASSERT_TRUE(CreateWith("C:\\NEW.TXT", "x"));
  EXPECT_TRUE(std::filesystem::exists(t.root().path() / "NEW.TXT"));

  std::uint16_t error = 0;
  EXPECT_FALSE(CreateWith("C:\\NOFOLDER\\A.TXT", "x", &error));
  EXPECT_EQ(error, dos_error::kPathNotFound);
  // A wildcard cannot name a file to create, and is answered as a bad path.
  EXPECT_FALSE(CreateWith("C:\\A*.TXT", "x", &error));
  EXPECT_EQ(error, dos_error::kPathNotFound);
  t.root().Write("SUB/KEEP.TXT", "kept");
  ::chmod((t.root().path() / "SUB/KEEP.TXT").c_str(), 0444);
  EXPECT_FALSE(CreateWith("C:\\SUB\\KEEP.TXT", "x", &error));
  EXPECT_EQ(error, dos_error::kAccessDenied);
  // The refusal must come before the file is emptied, or the old contents would be lost.
  EXPECT_EQ(ReadAll("C:\\SUB\\KEEP.TXT"), "kept");
  EXPECT_FALSE(CreateWith("C:\\SUB", "x", &error)) << "a folder is not emptied";
  EXPECT_EQ(error, dos_error::kAccessDenied);
}

TEST(DosFiles, ARedirectedFileIsReadBesideTheProgramUntilItIsWrittenElsewhere) {
  TestMachine t;
  auto& files = t.machine().dos().files();
  const auto elsewhere = t.root().path() / "home/.config/ondascope/ondascope.cfg";
  t.root().Write("PROG/ONDASCOP.CFG", "installed");
  // The redirect ties a DOS name in one folder to a host path elsewhere. Nothing exists at that
  // path yet, so the first read falls back to the installed file.
  files.AddFileRedirect(t.root().path() / "PROG", "ondascop.cfg", elsewhere);
  EXPECT_EQ(ReadAll("C:\\PROG\\ONDASCOP.CFG"), "installed");
  ASSERT_TRUE(CreateWith("C:\\PROG\\ONDASCOP.CFG", "saved"));
  EXPECT_EQ(ReadAll("C:\\PROG\\ONDASCOP.CFG"), "saved");
  // Read through the host, because the DOS path now leads to the saved copy and could not show
  // whether the installed file was left alone.
  std::ifstream kept(t.root().path() / "PROG/ONDASCOP.CFG");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "installed");
}

TEST(DosMemory, PoolReportsItsFreeSpaceHonestly) {
  TestMachine t(100'000);
  const std::size_t start = dos::LargestFreeBlock();
  void* a = dos::Allocate(60'000);
  ASSERT_NE(a, nullptr);
  // The free space falls by exactly the bytes asked for, so a request for the original size must
  // now fail.
  EXPECT_EQ(dos::LargestFreeBlock(), start - 60'000);
  EXPECT_EQ(dos::Allocate(start), nullptr);
  dos::Free(a);
  // The freed block joins its neighbours again; otherwise the largest block would stay smaller
  // than at the start.
  EXPECT_EQ(dos::LargestFreeBlock(), start);

  // A paragraph is 16 bytes, so 920 of them are 14,720 bytes. The answer is a segment, and
  // shifting it left by 4 gives the linear address.
  const DosResult block = dos::AllocateParagraphs(920);
  ASSERT_TRUE(block.ok());
  EXPECT_NE(LinearPointer(block.value << 4, 920 * 16), nullptr);
  const DosResult tooBig = dos::AllocateParagraphs(0xFFFF);
  EXPECT_EQ(tooBig.error, dos_error::kInsufficientMemory);
  // Segments 0x2000 to 0xA000 span 32,768 paragraphs; less the 920 still held, 31,848 remain.
  EXPECT_EQ(tooBig.value, 0xA000u - 0x2000u - 920u) << "answers the largest block left";
  EXPECT_TRUE(dos::FreeSegment(static_cast<std::uint16_t>(block.value)).ok());
}

TEST(DosTime, TimeLivesInTheBiosTickCount) {
  TestMachine t;
  const DosTime start = dos::GetTime();
  EXPECT_EQ(start.hour, 13);
  EXPECT_EQ(start.minute, 45);
  // A BIOS tick lasts about 55 ms, so a time kept in ticks is not exact to the hundredth; the
  // checks below stop at whole seconds.
  ASSERT_TRUE(dos::SetTime(DosTime{8, 30, 15, 0}));
  const DosTime set = dos::GetTime();
  EXPECT_EQ(set.hour, 8);
  EXPECT_EQ(set.minute, 30);
  EXPECT_EQ(set.second, 15);
  // Hours run from 0 to 23, so 24 is refused.
  EXPECT_FALSE(dos::SetTime(DosTime{24, 0, 0, 0}));
  EXPECT_EQ(dos::GetDate().year, 2024);
}

}  // namespace
}  // namespace pc
