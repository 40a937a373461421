#pragma once

#include <array>
#include <cstdint>

#include "pc/board/port_bus.h"

namespace pc {

// Calendar time as the real-time clock keeps it.
struct DateTime {
  int year = 2000;  // full year
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int dayOfWeek = 6;  // 1 = Sunday, as the MC146818 counts

  // The same moment `seconds` later, with month lengths and leap years.
  DateTime Plus(std::int64_t seconds) const;
  std::int64_t SecondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

// The MC146818 real-time clock behind ports 70h/71h: BCD, 24-hour, running on virtual time
// from the moment it was set at start.
class Cmos {
 public:
  static constexpr std::uint16_t kIndexPort = 0x70;
  static constexpr std::uint16_t kDataPort = 0x71;
  enum Register : std::uint8_t {
    kSeconds = 0x00,
    kMinutes = 0x02,
    kHours = 0x04,
    kDayOfWeek = 0x06,
    kDayOfMonth = 0x07,
    kMonth = 0x08,
    kYear = 0x09,
    kStatusA = 0x0A,
    kStatusB = 0x0B,
    kStatusD = 0x0D,
    kCentury = 0x32,
  };

  Cmos(PortBus& bus, const Clock& clock, DateTime start);
  ~Cmos();
  Cmos(const Cmos&) = delete;
  Cmos& operator=(const Cmos&) = delete;

  DateTime Now() const;
  std::uint8_t ReadRegister(std::uint8_t index) const;

 private:
  PortBus& bus_;
  const Clock& clock_;
  DateTime start_;
  TimeNs startNs_;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 128> ram_{};
};

std::uint8_t ToBcd(int value);

}  // namespace pc
