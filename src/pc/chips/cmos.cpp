/*
 * Works the clock out from the start date and the virtual time elapsed since, so no counter has to
 * tick. A program selects a register through the index port, then reads or writes it through the
 * data port; date and time are computed at each read, other registers come from ram_.
 */
#include "pc/chips/cmos.h"

namespace pc {

namespace {

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::uint8_t ToBcd(int value) {
  return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

// Splits the sum into whole days and a second of the day, then walks the days forward month by
// month; seconds must not be negative.
DateTime DateTime::Plus(std::int64_t seconds) const {
  DateTime t = *this;
  std::int64_t total = SecondsOfDay() + seconds;
  std::int64_t days = total / 86400;
  total %= 86400;
  t.hour = static_cast<int>(total / 3600);
  t.minute = static_cast<int>(total / 60 % 60);
  t.second = static_cast<int>(total % 60);
  // Shifted to 0..6 for the remainder: Saturday (7) plus one day gives (6 + 1) % 7 + 1 = 1,
  // Sunday.
  t.dayOfWeek = static_cast<int>((dayOfWeek - 1 + days) % 7) + 1;
  while (days > 0) {
    const int left = DaysInMonth(t.year, t.month) - t.day;
    if (days <= left) {
      t.day += static_cast<int>(days);
      break;
    }
    // Reaching the 1st takes one day more than the month has left: January 30 plus 5 uses 2, and
    // the other 3 lead to February 4.
    days -= left + 1;
    t.day = 1;
    if (++t.month > 12) {
      t.month = 1;
      ++t.year;
    }
  }
  return t;
}

Cmos::Cmos(PortBus& bus, const Clock& clock, DateTime start)
    : bus_(bus), clock_(clock), start_(start), startNs_(clock.Now()) {
  ram_[kStatusA] = 0x26;  // 32.768 kHz time base, 1024 Hz rate, no update in progress
  ram_[kStatusB] = 0x02;  // 24-hour, BCD
  ram_[kStatusD] = 0x80;  // battery good
  bus_.Map(
      kIndexPort, kDataPort,
      [this](std::uint16_t port) {
        return port == kDataPort ? ReadRegister(index_) : static_cast<std::uint8_t>(0xFF);
      },
      [this](std::uint16_t port, std::uint8_t v) {
        if (port == kIndexPort) {
          index_ = v & 0x7F;  // bit 7 masks NMI
        } else if (index_ > kStatusD && index_ != kCentury) {
          ram_[index_] = v;  // configuration bytes; the clock itself stays on the host's time
        }
      });
}

Cmos::~Cmos() {
  bus_.Unmap(kIndexPort, kDataPort);
}

DateTime Cmos::Now() const {
  return start_.Plus((clock_.Now() - startNs_) / kNsPerSecond);
}

std::uint8_t Cmos::ReadRegister(std::uint8_t index) const {
  const DateTime t = Now();
  switch (index) {
    case kSeconds:
      return ToBcd(t.second);
    case kMinutes:
      return ToBcd(t.minute);
    case kHours:
      return ToBcd(t.hour);
    case kDayOfWeek:
      return ToBcd(t.dayOfWeek);
    case kDayOfMonth:
      return ToBcd(t.day);
    case kMonth:
      return ToBcd(t.month);
    case kYear:
      // The year is split over two registers: 1994 reads as 94h here and 19h in the century.
      return ToBcd(t.year % 100);
    case kCentury:
      return ToBcd(t.year / 100);
    default:
      return ram_[index & 0x7F];
  }
}

}  // namespace pc
