#pragma once

// The plain types and constants that pass between the program and the machine: addresses,
// handlers, DOS results and search records, font information, mouse status, BIOS data area
// addresses. Nothing here knows how the machine works.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pc {

// Virtual time of the machine in nanoseconds; integers keep offline runs exact and repeatable.
using TimeNs = std::int64_t;
constexpr TimeNs kNsPerSecond = 1'000'000'000;
constexpr TimeNs kNsPerMillisecond = 1'000'000;
constexpr TimeNs kNsPerMicrosecond = 1'000;
constexpr TimeNs kNever = std::numeric_limits<TimeNs>::max();

// A real-mode address.
struct FarPtr {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;

  constexpr std::uint32_t Linear() const {
    return ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
  }
  constexpr std::uint32_t Raw() const {
    return (static_cast<std::uint32_t>(segment) << 16) | offset;
  }
  static constexpr FarPtr FromRaw(std::uint32_t raw) {
    return FarPtr{static_cast<std::uint16_t>(raw), static_cast<std::uint16_t>(raw >> 16)};
  }
  constexpr bool operator==(const FarPtr&) const = default;
};

// A handler as the program writes it: a plain function run on the interrupt's behalf.
using InterruptHandler = void (*)();

// DOS error codes as the services return them in AX with the carry flag set.
namespace dos_error {
constexpr std::uint16_t kNone = 0;
constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kInsufficientMemory = 8;
constexpr std::uint16_t kInvalidBlock = 9;
constexpr std::uint16_t kInvalidFormat = 11;
constexpr std::uint16_t kInvalidAccessMode = 12;
constexpr std::uint16_t kInvalidDrive = 15;
constexpr std::uint16_t kNoMoreFiles = 18;
constexpr std::uint16_t kDriveNotReady = 21;
constexpr std::uint16_t kReadFault = 30;
}  // namespace dos_error

// A service's outcome: error 0 (carry clear) with its value, or the error code.
struct DosResult {
  std::uint16_t error = dos_error::kNone;
  std::uint32_t value = 0;

  bool ok() const { return error == dos_error::kNone; }
  static DosResult Ok(std::uint32_t value = 0) { return DosResult{dos_error::kNone, value}; }
  static DosResult Fail(std::uint16_t error) { return DosResult{error, 0}; }
};

// File attribute bits.
namespace dos_attribute {
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
}  // namespace dos_attribute

// One directory search in progress, as DOS keeps it in the disk transfer area.
struct DosFindData {
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;  // DOS packed time and date of the last change
  std::uint16_t date = 0;
  std::uint32_t size = 0;
  std::string name;  // 8.3, upper case

  struct Match {
    std::string name;
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
  };
  std::vector<Match> pending;  // what FindNext still has to give
};

struct DosTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

struct DosDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// The video BIOS's font information (AX=1130h).
struct FontInfo {
  FarPtr glyphs;
  std::uint16_t bytesPerCharacter = 0;  // of the current character height
  std::uint8_t rows = 0;                // rows on screen minus one
};

// The mouse driver's event call-back and its button status (33h).
using MouseEventHandler = void (*)(std::uint16_t condition, std::uint16_t buttons, std::int16_t x,
                                   std::int16_t y);
struct MouseStatus {
  std::uint16_t buttons = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

}  // namespace pc

namespace pc::bda {
// Linear addresses of the BIOS data area fields (segment 0040h).
constexpr std::uint32_t kBase = 0x400;
constexpr std::uint32_t kLpt1Port = 0x408;
constexpr std::uint32_t kLpt2Port = 0x40A;
constexpr std::uint32_t kEquipment = 0x410;
constexpr std::uint32_t kMemoryKib = 0x413;
constexpr std::uint32_t kKeyboardFlags = 0x417;
constexpr std::uint32_t kKeyboardHead = 0x41A;
constexpr std::uint32_t kKeyboardTail = 0x41C;
constexpr std::uint32_t kKeyboardBuffer = 0x41E;  // 16 words, as offsets 1Eh..3Dh of segment 40h
constexpr std::uint32_t kVideoMode = 0x449;
constexpr std::uint32_t kColumns = 0x44A;
constexpr std::uint32_t kPageSize = 0x44C;
constexpr std::uint32_t kPageStart = 0x44E;
constexpr std::uint32_t kCursorPosition = 0x450;  // 8 pages × (column, row)
constexpr std::uint32_t kCursorShape = 0x460;     // end line, start line
constexpr std::uint32_t kActivePage = 0x462;
constexpr std::uint32_t kCrtcBase = 0x463;
constexpr std::uint32_t kTimerTicks = 0x46C;
constexpr std::uint32_t kMidnightFlag = 0x470;
constexpr std::uint32_t kKeyboardBufferStart = 0x480;
constexpr std::uint32_t kKeyboardBufferEnd = 0x482;
constexpr std::uint32_t kRows = 0x484;  // rows on screen minus one
constexpr std::uint32_t kCharacterHeight = 0x485;
// Ticks of the 18.2 Hz timer in one day, where the BIOS wraps the count and flags midnight.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
}  // namespace pc::bda
