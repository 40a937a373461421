// Archives as read-only folders of the machine's DOS: what a search lists in them, what opening
// a file in them gives, the files too large or damaged to be read, and the crunched files held
// decrunched.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "pc/dos/files/archive_reader.h"
#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/archive_file.h"
#include "support/shared_mods.h"
#include "support/test_machine.h"

namespace pc {
namespace {

using testing_support::ArchiveKind;
using testing_support::ArchiveMember;
using testing_support::TestMachine;
using testing_support::WriteArchive;

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::set<std::string> List(std::string_view pattern, std::uint8_t attributes = 0x10) {
  std::set<std::string> names;
  DosFindData data;
  for (DosResult result = dos::FindFirst(pattern, attributes, data); result.ok();
       result = dos::FindNext(data)) {
    names.insert(data.name + ((data.attributes & dos_attribute::kDirectory) != 0 ? "\\" : ""));
  }
  return names;
}

// The whole file as DOS reads it, or the error of the open or of the read that failed.
struct Read {
  std::uint16_t error = 0;
  std::vector<std::uint8_t> bytes;
};
Read ReadAll(std::string_view path) {
  Read result;
  const DosResult opened = dos::Open(path, 0);
  if (!opened.ok()) return Read{opened.error, {}};
  const auto handle = static_cast<std::uint16_t>(opened.value);
  std::uint8_t chunk[4096];
  for (;;) {
    const DosResult got = dos::Read(handle, chunk, sizeof chunk);
    if (!got.ok()) {
      result.error = got.error;
      break;
    }
    result.bytes.insert(result.bytes.end(), chunk, chunk + got.value);
    if (got.value < sizeof chunk) break;
  }
  dos::Close(handle);
  return result;
}

TEST(ArchiveFolders, AZipIsAReadOnlyFolderOfItsFiles) {
  TestMachine t;
  const std::string longName(300, 'n');
  WriteArchive(t.root().path() / "Pack Of Songs.zip", ArchiveKind::kZip,
               {{"b.mod", Bytes("bee")},
                {"Songs/a.mod", Bytes("ay")},
                {"empty/", {}},
                {longName + ".mod", Bytes("long")},
                {"../../escape.mod", Bytes("out")},
                {"/etc/../../up.mod", Bytes("up")}});

  EXPECT_EQ(List("C:\\*.*"), (std::set<std::string>{"PACKOF~1.ZIP\\"}));
  EXPECT_EQ(List("C:\\PACKOF~1.ZIP\\*.*"),
            (std::set<std::string>{".\\", "..\\", "B.MOD", "SONGS\\", "EMPTY\\", "NNNNNN~1.MOD"}));
  EXPECT_EQ(List("C:\\PACKOF~1.ZIP\\*.MOD", 0x20),
            (std::set<std::string>{"B.MOD", "NNNNNN~1.MOD"}));
  EXPECT_EQ(List("C:\\PACKOF~1.ZIP\\SONGS\\*.*"), (std::set<std::string>{".\\", "..\\", "A.MOD"}));

  EXPECT_EQ(ReadAll("C:\\packof~1.zip\\songs\\a.mod").bytes, Bytes("ay"));
  EXPECT_EQ(ReadAll("C:\\PACKOF~1.ZIP\\NNNNNN~1.MOD").bytes, Bytes("long"));
  // Nothing outside the archive is named by the entries that climb out of it.
  EXPECT_EQ(ReadAll("C:\\ESCAPE.MOD").error, dos_error::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(t.root().path().parent_path() / "escape.mod"));
  EXPECT_NE(t.machine().dos().files().ProblemWith("C:\\PACKOF~1.ZIP").find(".."),
            std::string::npos);
  // Read-only, and a folder of its own: a write fails, the folder does not open as a file.
  EXPECT_EQ(dos::Open("C:\\PACKOF~1.ZIP\\B.MOD", 2).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos::Open("C:\\PACKOF~1.ZIP", 0).error, dos_error::kAccessDenied);

  // A file held from an archive seeks as a host file does.
  const DosResult opened = dos::Open("C:\\PACKOF~1.ZIP\\B.MOD", 0);
  ASSERT_TRUE(opened.ok());
  const auto handle = static_cast<std::uint16_t>(opened.value);
  EXPECT_EQ(dos::Seek(handle, 2, 0).value, 3u);
  EXPECT_EQ(dos::Seek(handle, 0, 1).value, 1u);
  char rest[8] = {};
  EXPECT_EQ(dos::Read(handle, rest, sizeof rest).value, 2u);
  EXPECT_STREQ(rest, "ee");
  EXPECT_FALSE(dos::Seek(handle, 1, -10).ok());
  dos::Close(handle);

  // The current directory may lie in an archive, and ".." leads out of it again.
  ASSERT_TRUE(dos::ChangeDirectory("C:\\Pack Of Songs.zip\\SONGS").ok());
  std::string current;
  dos::CurrentDirectory(0, current);
  EXPECT_EQ(current, "PACKOF~1.ZIP\\SONGS");
  EXPECT_EQ(ReadAll("A.MOD").bytes, Bytes("ay"));
  EXPECT_EQ(ReadAll("..\\..\\PACKOF~1.ZIP\\B.MOD").bytes, Bytes("bee"));

  // The host's path of a file in an archive, and back.
  auto& files = t.machine().dos().files();
  std::filesystem::path host;
  ASSERT_TRUE(files.HostPathOf("C:\\PACKOF~1.ZIP\\SONGS\\A.MOD", host).ok());
  EXPECT_EQ(host, t.root().path() / "Pack Of Songs.zip" / "Songs" / "a.mod");
  EXPECT_EQ(files.DosPathOf(host), "C:\\PACKOF~1.ZIP\\SONGS\\A.MOD");
}

TEST(ArchiveFolders, EveryKindHoldsTheSameBytes) {
  TestMachine t;
  std::vector<std::uint8_t> song(70'000);
  for (std::size_t i = 0; i < song.size(); ++i) song[i] = static_cast<std::uint8_t>(i * 7 / 5);
  struct Kind {
    ArchiveKind kind;
    const char* hostName;
    const char* dosPath;
  };
  for (const Kind k : {Kind{ArchiveKind::kZip, "a.zip", "C:\\A.ZIP\\SONG.MOD"},
                       Kind{ArchiveKind::kTar, "a.tar", "C:\\A.TAR\\SONG.MOD"},
                       Kind{ArchiveKind::kTarGz, "a.tar.gz", "C:\\ATAR~1.GZ\\SONG.MOD"},
                       Kind{ArchiveKind::kSevenZip, "a.7z", "C:\\A.7Z\\SONG.MOD"},
                       // One compressed file holds one under the name without its ending.
                       Kind{ArchiveKind::kGz, "song.mod.gz", "C:\\SONGMO~1.GZ\\SONG.MOD"},
                       Kind{ArchiveKind::kXz, "song.mod.xz", "C:\\SONGMO~1.XZ\\SONG.MOD"},
                       Kind{ArchiveKind::kBz2, "song.mod.bz2", "C:\\SONGMO~1.BZ2\\SONG.MOD"}}) {
    SCOPED_TRACE(k.hostName);
    WriteArchive(t.root().path() / k.hostName, k.kind, {{"song.mod", song}});
    DosFindData found;
    ASSERT_TRUE(dos::FindFirst(k.dosPath, 0x20, found).ok());
    EXPECT_EQ(found.size, song.size()) << "the size of a compressed file is found by reading it";
    EXPECT_EQ(found.attributes, dos_attribute::kArchive | dos_attribute::kReadOnly);
    const Read read = ReadAll(k.dosPath);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.bytes, song);
  }
}

TEST(ArchiveFolders, NothingLargerThanTheLargestModuleIsRead) {
  TestMachine t;
  // Zeros pack small: the second is a bomb of 200 MB in a few hundred kilobytes.
  WriteArchive(t.root().path() / "big.zip", ArchiveKind::kZip,
               {{"fits.mod", std::vector<std::uint8_t>(kLargestModuleBytes)},
                {"over.mod", std::vector<std::uint8_t>(kLargestModuleBytes + 1)},
                {"bomb.mod", std::vector<std::uint8_t>(200u << 20)}});
  // (Not zeros: a compressed file of zeros reads as an empty tar.)
  WriteArchive(t.root().path() / "bomb.mod.gz", ArchiveKind::kGz,
               {{"", std::vector<std::uint8_t>(200u << 20, 'x')}});
  EXPECT_EQ(ReadAll("C:\\BIG.ZIP\\FITS.MOD").bytes.size(), kLargestModuleBytes);
  auto& files = t.machine().dos().files();
  for (const char* path :
       {"C:\\BIG.ZIP\\OVER.MOD", "C:\\BIG.ZIP\\BOMB.MOD", "C:\\BOMBMO~1.GZ\\BOMB.MOD"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(dos::Open(path, 0).error, dos_error::kAccessDenied);
    EXPECT_NE(files.ProblemWith(path).find("larger than the largest module (2293758 bytes)"),
              std::string::npos)
        << files.ProblemWith(path);
  }
}

// Damage of every kind: an open or a read fails, and the DOS says why; never a crash.
TEST(ArchiveFolders, DamagedArchivesFailWithAReason) {
  TestMachine t;
  std::vector<std::uint8_t> song(20'000);
  for (std::size_t i = 0; i < song.size(); ++i) song[i] = static_cast<std::uint8_t>(i * i >> 3);
  const auto zip = t.root().path() / "whole.zip";
  WriteArchive(zip, ArchiveKind::kZip, {{"song.mod", song}, {"other.mod", song}});
  WriteArchive(t.root().path() / "whole.mod.gz", ArchiveKind::kGz, {{"", song}});
  std::ifstream in(zip, std::ios::binary);
  const std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
  std::ifstream gzIn(t.root().path() / "whole.mod.gz", std::ios::binary);
  const std::vector<std::uint8_t> gz((std::istreambuf_iterator<char>(gzIn)), {});
  auto& files = t.machine().dos().files();

  struct Damage {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool spared = false;  // the damage may leave every file whole
  };
  std::vector<Damage> damages;
  for (std::size_t cut : {whole.size() / 4, whole.size() / 2}) {
    damages.push_back({"cut.zip", {whole.begin(), whole.begin() + static_cast<long>(cut)}});
  }
  // Cut in its directory at the end, a zip is still read from the files' own headers.
  damages.push_back({"cut.zip", {whole.begin(), whole.end() - 30}, true});
  for (std::size_t at : {std::size_t{40}, whole.size() / 3}) {  // in the packed data
    std::vector<std::uint8_t> flipped = whole;
    flipped[at] ^= 0x5A;
    damages.push_back({"flipped.zip", flipped});
  }
  std::vector<std::uint8_t> crc = gz;
  crc[crc.size() - 6] ^= 1;  // the checksum alone
  damages.push_back({"crc.mod.gz", crc});
  damages.push_back({"cut.mod.gz", {gz.begin(), gz.end() - 20}});
  damages.push_back({"text.zip", Bytes("not an archive at all")});
  for (const Damage& d : damages) {
    SCOPED_TRACE(std::string(d.name) + " of " + std::to_string(d.bytes.size()) + " bytes");
    t.root().Write(d.name, d.bytes);
    const std::string folder = *files.DosPathOf(t.root().path() / d.name);
    const std::set<std::string> listed = List(folder + "\\*.*", 0x20);
    bool failed = listed.empty();
    for (const std::string& name : listed) {
      // A file reads whole, or fails and the DOS says why.
      const Read read = ReadAll(folder + "\\" + name);
      if (read.error == 0) {
        EXPECT_EQ(read.bytes, song);
        continue;
      }
      failed = true;
      EXPECT_NE(files.ProblemWith(folder + "\\" + name), "");
    }
    EXPECT_TRUE(failed || d.spared);
    EXPECT_TRUE(!listed.empty() || !files.ProblemWith(folder).empty());
  }
}

TEST(ArchiveFolders, CrunchedFilesAreHeldDecrunched) {
  TestMachine t;
  // Two literals and a copy of two: "aaaa" crunched.
  const std::vector<std::uint8_t> crunched{'P',  'P',  '2',  '0',  9, 9, 9, 9,
                                           0x00, 0x04, 0x34, 0x34, 0, 0, 4, 0};
  t.root().Write("mod.tiny", crunched);
  WriteArchive(t.root().path() / "c.zip", ArchiveKind::kZip, {{"mod.tiny", crunched}});
  std::vector<std::uint8_t> damaged = crunched;
  damaged[14] = 9;  // more bytes than the data makes
  t.root().Write("mod.bad", damaged);

  EXPECT_EQ(ReadAll("C:\\MOD~1.TIN").bytes, Bytes("aaaa"));
  EXPECT_EQ(ReadAll("C:\\C.ZIP\\MOD~1.TIN").bytes, Bytes("aaaa"));
  // Written to, a crunched file is the host's file as it lies.
  const DosResult writable = dos::Open("C:\\MOD~1.TIN", 2);
  ASSERT_TRUE(writable.ok());
  std::uint8_t mark[4] = {};
  EXPECT_EQ(dos::Read(static_cast<std::uint16_t>(writable.value), mark, 4).value, 4u);
  EXPECT_EQ(mark[0], 'P');
  dos::Close(static_cast<std::uint16_t>(writable.value));

  const Read bad = ReadAll("C:\\MOD.BAD");
  EXPECT_EQ(bad.error, dos_error::kReadFault);
  EXPECT_NE(t.machine().dos().files().ProblemWith("C:\\MOD.BAD").find("damaged PowerPacker"),
            std::string::npos);
}

// The packed and damaged files of the shared collection.
TEST(ArchiveFolders, TheSharedPackedFiles) {
  const auto packed = testing_support::SharedModsFolder().parent_path() / "packed";
  if (!std::filesystem::is_directory(packed)) {
    GTEST_SKIP() << "skipped: the packed files are not at " << packed.string();
  }
  TestMachine t;
  t.machine().dos().files().MapDrive(3, packed);
  auto& files = t.machine().dos().files();
  for (const char* lha : {"L1_LZH~1.LHA", "L1_LZH~2.LHA", "L1_LZH~3.LHA"}) {
    SCOPED_TRACE(lha);
    const std::string folder = std::string("D:\\") + lha;
    EXPECT_EQ(List(folder + "\\*.*", 0x20), (std::set<std::string>{"MOD.OK"}));
    const Read read = ReadAll(folder + "\\MOD.OK");
    ASSERT_EQ(read.bytes.size(), 8378u);
    EXPECT_EQ(std::string(read.bytes.begin() + 1080, read.bytes.begin() + 1084), "M.K.");
  }
  const Read crunched = ReadAll(*files.DosPathOf(packed / "mod.loving_is_easy.pp"));
  ASSERT_EQ(crunched.bytes.size(), 49'798u);
  EXPECT_EQ(std::string(crunched.bytes.begin() + 1080, crunched.bytes.begin() + 1084), "M.K.");

  for (const auto& entry : std::filesystem::directory_iterator(packed)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("depack_")) continue;
    SCOPED_TRACE(name);
    const std::string dosPath = *files.DosPathOf(entry.path());
    std::vector<std::string> inside;
    if (files.IsFolder(dosPath)) {
      for (const std::string& file : List(dosPath + "\\*.*", 0x20)) {
        inside.push_back(dosPath + "\\" + file);
      }
    } else {
      inside.push_back(dosPath);
    }
    EXPECT_TRUE(!inside.empty() || !files.ProblemWith(dosPath).empty())
        << "an empty folder says why";
    for (const std::string& file : inside) {
      EXPECT_NE(ReadAll(file).error, 0);
      EXPECT_NE(files.ProblemWith(file), "");
    }
  }
}

}  // namespace
}  // namespace pc
