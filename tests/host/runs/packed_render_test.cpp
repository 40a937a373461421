// A module kept packed renders sample for sample as the plain file does: zipped, gzipped,
// xz-compressed, and crunched with PowerPacker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dos/files/power_packer.h"
#include "support/archive_file.h"
#include "support/run_binary.h"
#include "support/shared_mods.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ArchiveKind;
using testing_support::TempDir;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// where it matters.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The WAV of a few seconds of `module` on the stereo DACs; empty when the render failed.
std::vector<std::uint8_t> Render(const TempDir& dir, const std::filesystem::path& module) {
  const auto wav = dir.path() / "out.wav";
  // Each render in a folder writes the same out.wav. Were the old one left, a run that wrote
  // nothing would hand back the previous render's bytes and compare equal.
  std::filesystem::remove(wav);
  const auto run = testing_support::RunOndascope(
      "--render '" + wav.string() + "' --device lptstereo --seconds 3 '" + module.string() + "'",
      true);
  // EXPECT, since gtest's ASSERT macros need a function returning void; after a failure the read
  // below still runs.
  EXPECT_EQ(run.exitCode, 0) << module << "\n" << run.text;
  return ReadFile(wav);
}

TEST(PackedRender, AModuleInAnArchiveSoundsAsThePlainFile) {
  TempDir dir;
  const std::vector<std::uint8_t> song = ReadFile(ONDASCOPE_DEMO_SONG);
  const auto plain = dir.Write("demo.mod", song);
  const std::vector<std::uint8_t> expected = Render(dir, plain);
  // Two failed renders would both be empty and so equal; this stops the test before such a
  // comparison.
  ASSERT_GT(expected.size(), 100'000u);
  struct Packed {
    const char* name;
    ArchiveKind kind;
  };
  for (const Packed p :
       {Packed{"demo.zip", ArchiveKind::kZip}, Packed{"demo.mod.gz", ArchiveKind::kGz},
        Packed{"demo.mod.xz", ArchiveKind::kXz}}) {
    SCOPED_TRACE(p.name);
    // The archive holds the very bytes written to demo.mod, so a difference in sound can only come
    // from the way the module was loaded.
    testing_support::WriteArchive(dir.path() / p.name, p.kind, {{"demo.mod", song}});
    EXPECT_EQ(Render(dir, dir.path() / p.name), expected);
  }
}

TEST(PackedRender, TheCrunchedModuleSoundsAsItsDecrunchedBytes) {
  const auto crunched =
      testing_support::SharedModsFolder().parent_path() / "packed" / "mod.loving_is_easy.pp";
  // GTEST_SKIP returns from the test, so nothing below runs without the crunched file.
  if (!std::filesystem::is_regular_file(crunched)) {
    GTEST_SKIP() << "skipped: the packed files are not at " << crunched.parent_path().string();
  }
  TempDir dir;
  const pc::Decrunched plain = pc::DecrunchPowerPacker(ReadFile(crunched), 2'293'758);
  // Checked before the bytes serve as the reference for the render of the crunched file.
  ASSERT_EQ(plain.problem, "");
  const std::vector<std::uint8_t> expected = Render(dir, dir.Write("loving.mod", plain.bytes));
  ASSERT_GT(expected.size(), 100'000u);
  EXPECT_EQ(Render(dir, crunched), expected);
}

}  // namespace
