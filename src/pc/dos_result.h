#pragma once

#include <cstdint>

namespace pc {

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
constexpr std::uint16_t kInvalidAccessMode = 12;
constexpr std::uint16_t kInvalidDrive = 15;
constexpr std::uint16_t kNoMoreFiles = 18;
constexpr std::uint16_t kDriveNotReady = 21;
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

}  // namespace pc
