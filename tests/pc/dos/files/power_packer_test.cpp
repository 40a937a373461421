// Decrunching PowerPacker files: crunched data written bit by bit here, the real file of the
// shared collection, and damaged files, each refused with a reason.
#include "pc/dos/files/power_packer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "support/shared_mods.h"

namespace pc {
namespace {

constexpr std::size_t kLimit = 2'293'758;

// Crunched data as the decruncher takes it: bits in the order they are read, laid out from
// the stream's last byte backwards, lowest bit first.
class Cruncher {
 public:
  Cruncher& Bits(int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1u) != 0);
    return *this;
  }
  // A run of literals (output from its end), its length in two-bit steps.
  Cruncher& Literals(std::string_view text) {
    Bits(1, 0);
    for (std::size_t left = text.size() - 1;; left -= 3) {
      Bits(2, static_cast<std::uint32_t>(std::min<std::size_t>(left, 3)));
      if (left < 3) break;
    }
    for (auto it = text.rbegin(); it != text.rend(); ++it) Bits(8, static_cast<std::uint8_t>(*it));
    return *this;
  }
  // A copy of `count` (2 to 4) bytes; after literals it has no mark of its own.
  Cruncher& Copy(int count, std::uint32_t offset, int width, bool marked) {
    if (marked) Bits(1, 1);
    return Bits(2, static_cast<std::uint32_t>(count - 2)).Bits(width, offset);
  }
  // A copy of 5 or more bytes, with a 7-bit or a wide offset.
  Cruncher& LongCopy(int count, std::uint32_t offset, int width, bool marked) {
    if (marked) Bits(1, 1);
    Bits(2, 3).Bits(1, width == 7 ? 0 : 1).Bits(width, offset);
    for (int left = count - 5;; left -= 7) {
      Bits(3, static_cast<std::uint32_t>(std::min(left, 7)));
      if (left < 7) break;
    }
    return *this;
  }
  std::vector<std::uint8_t> File(std::size_t length, std::uint8_t skip = 0,
                                 std::array<std::uint8_t, 4> widths = {9, 10, 11, 12}) const {
    std::vector<std::uint8_t> stream((bits_.size() + 7) / 8);
    for (std::size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) stream[stream.size() - 1 - i / 8] |= static_cast<std::uint8_t>(1u << i % 8);
    }
    std::vector<std::uint8_t> file{'P', 'P', '2', '0'};
    file.insert(file.end(), widths.begin(), widths.end());
    file.insert(file.end(), stream.begin(), stream.end());
    for (int shift : {16, 8, 0}) file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.push_back(skip);
    return file;
  }

 private:
  std::vector<bool> bits_;
};

std::string Text(const Decrunched& result) {
  return std::string(result.bytes.begin(), result.bytes.end());
}

TEST(PowerPacker, LiteralsAndCopiesOfEveryKindRebuildTheFile) {
  // "xyz" three times and a "Q": the copy overlaps the bytes it writes.
  EXPECT_EQ(Text(DecrunchPowerPacker(Cruncher().Literals("xyzQ").LongCopy(6, 2, 7, false).File(10),
                                     kLimit)),
            "xyzxyzxyzQ");
  // Skipped bits first; a copy of each width of the table; a long copy with a wide offset and
  // a length of several steps; literals to end with.
  const std::string tail = "abcdefghijklmnopqrstu";  // 21 literals: steps 3, 3, ..., 2
  const Decrunched every = DecrunchPowerPacker(Cruncher()
                                                   .Bits(5, 0b10110)
                                                   .Literals(tail)
                                                   .Copy(2, 20, 9, false)  // "tu"
                                                   .Copy(3, 0, 10, true)   // "ttt"
                                                   .Copy(4, 5, 11, true)   // "ttua"
                                                   .LongCopy(17, 29, 12, true)
                                                   .Literals("<>")
                                                   .File(49, 5),
                                               kLimit);
  ASSERT_EQ(every.problem, "");
  EXPECT_EQ(Text(every),
            "<>efghijklmnopqrstu"
            "ttua"
            "ttt"
            "tu" +
                tail);
}

TEST(PowerPacker, DamagedFilesAreRefusedWithAReason) {
  const Cruncher good = Cruncher().Literals("xyzQ").LongCopy(6, 2, 7, false);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* says;
  };
  std::vector<std::uint8_t> cut = good.File(10);
  cut.erase(cut.begin() + 8);  // the stream's first byte: the last one read
  std::vector<std::uint8_t> password = good.File(10);
  password[1] = 'X';
  const Case cases[] = {
      {"too short", {'P', 'P', '2', '0', 9, 9, 9, 9, 0, 0, 1}, "cut short"},
      {"a width of 0", good.File(10, 0, {9, 0, 10, 10}), "offset widths"},
      {"a width of 16", good.File(10, 0, {9, 16, 10, 10}), "offset widths"},
      {"nothing to make", good.File(0), "holds nothing"},
      {"more than a module", good.File(kLimit + 1), "larger than the largest module"},
      {"a stream cut short", cut, "crunched data is wrong"},
      {"a file longer than its data", good.File(11), "crunched data is wrong"},
      {"more literals than room", Cruncher().Literals("abcde").File(3), "crunched data is wrong"},
      {"a copy from beyond the end", Cruncher().Literals("Q").Copy(2, 1, 9, false).File(3),
       "crunched data is wrong"},
      {"a copy longer than room", Cruncher().Literals("Q").LongCopy(9, 0, 7, false).File(4),
       "crunched data is wrong"},
      {"skipping more bits than there are", good.File(10, 200), "crunched data is wrong"},
      {"a password", password, "password"},
      {"no mark", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 1}, "not crunched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decrunched result = DecrunchPowerPacker(c.file, kLimit);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_NE(result.problem.find(c.says), std::string::npos) << result.problem;
  }
}

TEST(PowerPacker, TheSharedCrunchedModuleDecrunchesToAModule) {
  const auto folder = testing_support::SharedModsFolder().parent_path() / "packed";
  std::ifstream in(folder / "mod.loving_is_easy.pp", std::ios::binary);
  if (!in) GTEST_SKIP() << "skipped: the packed files are not at " << folder.string();
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(IsPowerPacked(file));
  const Decrunched result = DecrunchPowerPacker(file, kLimit);
  ASSERT_EQ(result.problem, "");
  ASSERT_EQ(result.bytes.size(), 49'798u);
  EXPECT_EQ(Text(result).substr(0, 14), "loving is easy");
  EXPECT_EQ(Text(result).substr(1080, 4), "M.K.");
  // The bytes xmp decrunches too: its renders of the crunched file and of these are the same.
  EXPECT_EQ(crc32(0, result.bytes.data(), static_cast<uInt>(result.bytes.size())), 0x36E3BB67u);

  std::ifstream damaged(folder / "depack_pp20_invalid", std::ios::binary);
  const std::vector<std::uint8_t> bad((std::istreambuf_iterator<char>(damaged)), {});
  EXPECT_NE(DecrunchPowerPacker(bad, kLimit).problem, "");
}

}  // namespace
}  // namespace pc
