#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One sample as the engine uses it; lengths and loop points in bytes.
struct SampleHeader {
  std::array<char, 22> name{};
  std::uint16_t length = 0;
  std::uint8_t volume = 0;
  std::uint8_t finetune = 0;
  std::uint16_t loopStart = 0;
  std::uint16_t loopEnd = 0;  // exclusive; 0 = no loop
};

// The one song in memory.
struct Module {
  std::array<char, 20> title{};
  std::array<SampleHeader, 31> samples{};
  std::uint8_t songLength = 0;
  std::uint8_t restartByte = 0;
  std::array<std::uint8_t, 128> orderTable{};
  std::array<char, 4> signature{};
  std::uint8_t* patternData = nullptr;  // from the memory pool
  std::size_t patternDataBytes = 0;
  std::array<std::uint8_t*, 31> sampleData{};  // from the memory pool; null = none
  std::uint8_t sampleCount = 0;
  std::uint8_t patternCount = 0;
};

extern Module module;

// The four bytes at offset 1080 as the last load read them, whatever they decided: a module
// made for other than four channels says so there, and the host names it (its loading is the
// same). `read` is false when the file was not opened or is too short to hold them.
struct FileSignature {
  std::array<char, 4> bytes{};
  bool read = false;
};
extern FileSignature fileSignature;
// How far the last LoadModule got: 0 OK, 1 open, 3 memory, 4 sample read, 5 header or patterns.
extern std::uint8_t loadError;

namespace load_error {
constexpr std::uint8_t kOk = 0;
constexpr std::uint8_t kFileNotFound = 1;
constexpr std::uint8_t kNoModFile = 2;
constexpr std::uint8_t kNotEnoughMemory = 3;
constexpr std::uint8_t kSampleRead = 4;
constexpr std::uint8_t kDataRead = 5;
}  // namespace load_error

// The texts shown for the codes, each cut to its 15-character field.
std::string_view LoadErrorText(std::uint8_t code);

// The caller stops playback and frees the previous module first.
void LoadModule(std::string_view path);
void FreeModule();
// Start-up: an empty module.
void ResetModule();

// Byte offset of a cell in the pattern data: only the first 64 patterns are addressable.
constexpr std::uint16_t CellOffset(std::uint8_t pattern, int row, int channel) {
  return static_cast<std::uint16_t>(pattern * 1024 + 16 * row + 4 * channel);
}
