/*
 * Answers a program's DOS calls from state held here and from the platform beneath. The time of
 * day is worked out from the platform's tick count, while the date is held here and advances when
 * a flag in BIOS memory reports a midnight, so both the time and the date readers check that flag
 * first. Changes to the environment are followed by a rewrite of its copy in the machine's memory.
 * The command interpreter is registered with EXEC and built anew for each run, so an earlier EXIT
 * leaves no trace.
 */
#include "pc/dos/dos.h"

#include "pc/chips/pit.h"
#include "pc/dos/command_interpreter.h"
#include "pc/program_types.h"

namespace pc {

namespace {
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
int DaysIn(int year, int month) {
  // The month must be 1 to 12, as it indexes the table.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}
constexpr std::int64_t kHundredthsPerTickNumerator = 6553600;  // 65536 PIT clocks × 100
}  // namespace

Dos::Dos(DosPlatform& platform, std::size_t poolBytes)
    : platform_(platform), memory_(poolBytes), exec_(platform, files_, memory_) {
  const DateTime now = platform_.cmos().Now();
  date_ = DosDate{now.year, now.month, now.day};
  // The callback holds this object's address, which stays valid because a Dos can't be copied or
  // moved.
  exec_.AddBuiltIn(kCommandInterpreterPath, [this](ExecContext& context) {
    return CommandInterpreter(platform_, files_, memory_, exec_, context).Run();
  });
  environment_.Set("COMSPEC", kCommandInterpreterPath);
  environment_.Set("PROMPT", "$P$G");
  WriteEnvironmentBlock();
}

bool Dos::SetEnvironmentVariable(std::string_view name, std::string_view value) {
  const bool set = environment_.Set(name, value);
  // Rewritten whether or not the variable could be set; the caller learns the outcome from the
  // result.
  WriteEnvironmentBlock();
  return set;
}

void Dos::ReplaceEnvironment(const std::vector<std::string>& entries) {
  environment_.Replace(entries);
  WriteEnvironmentBlock();
}

void Dos::WriteEnvironmentBlock() {
  Memory& memory = platform_.memory();
  environment_.WriteBlock(memory, kEnvironmentSegment);
  // Programs find their environment through this word of the prefix. It holds a segment: 0700h
  // stands for linear address 7000h.
  memory.Write16(DosMemory::kPspSegment * 16u + kPspEnvironmentWord, kEnvironmentSegment);
}

void Dos::WriteConsole(std::string_view text) {
  platform_.WriteText(text);
}

std::uint8_t Dos::ReadCharacter() {
  if (pendingScanCode_) {
    const std::uint8_t scan = *pendingScanCode_;
    pendingScanCode_.reset();
    return scan;
  }
  const std::uint16_t key = platform_.ReadKey();
  const auto character = static_cast<std::uint8_t>(key);
  // F1 arrives as 3B00h and is answered as 0, then 3Bh. A low byte of E0h is also answered as 0,
  // so callers meet one form of extended key.
  if (character == 0 || character == 0xE0) {
    pendingScanCode_ = static_cast<std::uint8_t>(key >> 8);
    return 0;
  }
  return character;
}

bool Dos::CharacterWaiting() const {
  // A stored scan code counts as waiting; otherwise a program that polls before each read could
  // miss the second half of a key.
  return pendingScanCode_.has_value() || platform_.keyboard().HasKey();
}

FarPtr Dos::GetVector(std::uint8_t vector) const {
  return platform_.vectors().Get(vector);
}

void Dos::SetVector(std::uint8_t vector, FarPtr address) {
  platform_.vectors().Set(vector, address);
}

void Dos::TakeMidnight() {
  Memory& memory = platform_.memory();
  if (memory.Read8(bda::kMidnightFlag) == 0) return;
  // Cleared so that the same midnight isn't counted twice. From 31 December 2026 the day becomes
  // 32, which carries into month 13 and then into 1 January 2027.
  memory.Write8(bda::kMidnightFlag, 0);
  if (++date_.day > DaysIn(date_.year, date_.month)) {
    date_.day = 1;
    if (++date_.month > 12) {
      date_.month = 1;
      ++date_.year;
    }
  }
}

DosTime Dos::GetTime() {
  TakeMidnight();
  const std::int64_t ticks = platform_.Ticks();
  // Multiplied before dividing to keep the fraction: 1000 ticks give 5492 hundredths, or
  // 0:00:54.92.
  const std::int64_t hundredths = ticks * kHundredthsPerTickNumerator / Pit::kClockHz;
  return DosTime{static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
                 static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

bool Dos::SetTime(const DosTime& time) {
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59 || time.hundredths < 0 || time.hundredths > 99) {
    return false;
  }
  // The 64-bit factor keeps the products below from overflowing. One second is 100 hundredths, or
  // 18.2 ticks; stored as 19 it reads back as 1.04 s, where 18 would read as 0.98 s.
  const std::int64_t hundredths =
      ((time.hour * 60LL + time.minute) * 60 + time.second) * 100 + time.hundredths;
  // Rounded up, so that reading the time back never gives an earlier second.
  const std::int64_t ticks =
      (hundredths * Pit::kClockHz + kHundredthsPerTickNumerator - 1) / kHundredthsPerTickNumerator;
  platform_.SetTicks(static_cast<std::uint32_t>(ticks));
  return true;
}

DosDate Dos::GetDate() {
  TakeMidnight();
  return date_;
}

bool Dos::SetDate(const DosDate& date) {
  // The month is tested before DaysIn is called with it.
  if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysIn(date.year, date.month)) {
    return false;
  }
  date_ = date;
  return true;
}

void Dos::SetProgram(std::string path, std::vector<std::string> arguments) {
  programPath_ = std::move(path);
  arguments_ = std::move(arguments);
}

void Dos::DropFiles(const std::vector<std::filesystem::path>& hostPaths) {
  std::vector<std::string> paths;
  for (const std::filesystem::path& hostPath : hostPaths) {
    if (std::optional<std::string> dosPath = files_.DosPathOf(hostPath)) {
      paths.push_back(std::move(*dosPath));
    }
  }
  DropDosPaths(std::move(paths));
}

void Dos::DropDosPaths(std::vector<std::string> dosPaths) {
  // Empty drops aren't queued, so an empty answer from TakeDroppedFiles means that none is
  // waiting.
  if (!dosPaths.empty()) drops_.push_back(std::move(dosPaths));
}

std::vector<std::string> Dos::TakeDroppedFiles() {
  if (drops_.empty()) return {};
  // Oldest drop first; its list is moved out before the emptied entry is removed.
  std::vector<std::string> paths = std::move(drops_.front());
  drops_.pop_front();
  return paths;
}

void Dos::Terminate(std::uint8_t code) {
  throw ProgramExit{code};
}

}  // namespace pc
