/*
 * Explains on a text stream what a load leaves unsaid: why a file did not open, what the DOS found
 * against it, and which signatures mean the song will sound wrong. The notes rest on state of the
 * last load, `loadError` and `fileSignature`, so they belong right after the load they describe.
 * Paths go from DOS to host through the current machine; without one, the lookups answer with
 * nothing.
 */
#include "host/reports/module_notes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/module.h"
#include "pc/machine.h"

namespace host {

namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Text(const std::array<char, 4>& signature) {
  return std::string_view(signature.data(), signature.size());
}

}  // namespace

// Finds the reason by trying the file again on the host. Folders are tested first because some
// systems let fopen open one for reading. errno is cleared so that an older error is not reported
// if fopen fails without setting it.
std::string WhyNotOpened(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "it is a folder";
  errno = 0;
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) return errno != 0 ? std::strerror(errno) : "it cannot be read";
  std::fclose(probe);
  return "it cannot be opened";
}

std::optional<std::filesystem::path> HostPathOf(std::string_view dosPath) {
  std::filesystem::path hostPath;
  if (!pc::HasCurrentMachine() ||
      !pc::CurrentMachine().dos().files().HostPathOf(dosPath, hostPath).ok()) {
    return std::nullopt;
  }
  return hostPath;
}

namespace {

constexpr std::size_t kHeaderBytes = 1084;
constexpr std::size_t kPatternBytesPerChannel = 256;  // 64 rows of 4-byte cells
constexpr std::size_t kRestartOffset = 951;
constexpr std::size_t kOrderOffset = 952;

// Joins two bytes, high one first: 0x12, 0x34 gives 0x1234. `at` must be at most `kHeaderBytes` -
// 2.
std::uint32_t BigEndianWord(const std::array<std::uint8_t, kHeaderBytes>& header, std::size_t at) {
  return std::uint32_t{header[at]} << 8 | header[at + 1];
}

// An "M.K." file whose size is that of eight-channel patterns, not four: how one DOS tracker
// marks its eight-channel modules (.wow). The loader reads it as four channels. That tracker
// leaves the restart byte 0; a four-channel file keeping patterns its order list never names
// can have the same size (ponylips.mod keeps 18 where the list names 9, with 127 there).
bool EightChannelsBySize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<std::uint8_t, kHeaderBytes> header{};
  // A file shorter than the header cannot be judged by its size.
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
  if (header[kRestartOffset] != 0) return false;
  std::uintmax_t sampleBytes = 0;
  // Each of the 31 sample headers takes 30 bytes from offset 20, with its length 22 bytes in: at
  // 42, 72 and so on to 942. Lengths count two-byte words, hence the doubling.
  for (std::size_t i = 0; i < 31; ++i) sampleBytes += 2 * BigEndianWord(header, 20 + 30 * i + 22);
  const auto orders = header.begin() + kOrderOffset;
  // All 128 order entries are searched, not just those within the song length. Patterns count from
  // 0, so a highest entry of 9 means 10 patterns.
  const std::uintmax_t patterns = *std::max_element(orders, orders + 128) + 1u;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The match must be exact: 10 patterns need 1084 + 10 * 8 * 256 = 21564 bytes plus the samples,
  // and one trailing byte makes the answer false.
  return !error && size == kHeaderBytes + patterns * 8 * kPatternBytesPerChannel + sampleBytes;
}

}  // namespace

int ChannelsNamedBy(const std::array<char, 4>& signature) {
  const std::string_view text = Text(signature);
  if (text == "FLT8" || text == "CD81" || text == "OKTA" || text == "OCTA") return 8;
  if (text == "CD61") return 6;
  if (text == "M!K!") return 4;
  // One digit, as in "6CHN" for 6; a zero is turned away because 0 means no known mark.
  if (Digit(text[0]) && text.substr(1) == "CHN" && text[0] != '0') return text[0] - '0';
  // Two digits, so "12CH" gives 12 and "08CN" gives 8.
  if (Digit(text[0]) && Digit(text[1]) && (text.substr(2) == "CH" || text.substr(2) == "CN")) {
    const int channels = (text[0] - '0') * 10 + (text[1] - '0');
    return channels;
  }
  if (text.substr(0, 3) == "TDZ" && Digit(text[3]) && text[3] != '0') return text[3] - '0';
  return 0;
}

void SayWhatTheSignatureMeant(std::string_view file, std::ostream& out) {
  if (!fileSignature.read) return;
  const std::string_view mark = Text(fileSignature.bytes);
  // Asked before the table of marks, which answers 0 for "M.K." and would end the matter there.
  // `file` has to be a path the host can open; otherwise the size test fails and no note is
  // written.
  if (mark == "M.K." && EightChannelsBySize(std::filesystem::path(file))) {
    out << "ondascope: " << file
        << ": a module made for 8 channels (marked M.K., but its size says eight); Ondascope "
           "plays four-channel modules, so it is read as a four-channel one and will not sound "
           "right\n";
    return;
  }
  const int channels = ChannelsNamedBy(fileSignature.bytes);
  if (channels == 0) return;
  out << "ondascope: " << file << ": ";
  // Four channels are no trouble in themselves; here the mark, such as "M!K!" or "4CHN", is what
  // misleads the loader.
  if (channels == 4) {
    out << "a 31-sample module marked " << mark
        << "; Ondascope reads a module as 31-sample only when it is marked M.K. or FLT4";
  } else {
    out << "a module made for " << channels << (channels == 1 ? " channel" : " channels") << " ("
        << mark << "); Ondascope plays four-channel modules";
  }
  out << ", so it is read as a 15-sample one and will not sound right\n";
}

std::string DosProblemWith(std::string_view dosPath) {
  return pc::HasCurrentMachine() ? pc::CurrentMachine().dos().files().ProblemWith(dosPath)
                                 : std::string();
}

std::string WhyInBrackets(std::string_view dosPath) {
  const std::string problem = DosProblemWith(dosPath);
  return problem.empty() ? problem : " (" + problem + ")";
}

void SayModuleRead(std::string_view dosPath) {
  const auto hostPath = HostPathOf(dosPath);
  const std::string problem = DosProblemWith(dosPath);
  const std::string file = hostPath ? hostPath->string() : std::string(dosPath);
  // A file that did not open gets one line and no signature note, since nothing of it was read.
  if (loadError == load_error::kFileNotFound) {
    std::cerr << "ondascope: " << file << ": cannot be opened ("
              << (!problem.empty() ? problem
                  : hostPath       ? WhyNotOpened(*hostPath)
                                   : "no such file")
              << ")\n";
    return;
  }
  if (!problem.empty()) std::cerr << "ondascope: " << file << ": " << problem << '\n';
  SayWhatTheSignatureMeant(file, std::cerr);
}

}  // namespace host
