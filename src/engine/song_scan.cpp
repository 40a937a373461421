#include "engine/song_scan.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/module.h"
#include "engine/pattern_cell.h"
#include "engine/sequencer_state.h"
#include "foundation/settings.h"

std::array<std::int32_t, 129> orderStartTicks{};
std::array<std::int64_t, 129> orderStartNs{};
bool tempoTiming = false;

namespace {

constexpr int kRows = 64;
constexpr int kMaxPositions = 128;
// A song that its slow tempo commands (below this) would stretch to ten minutes or more is taken
// for one written for 50 ticks a second, when it is shorter that way: libopenmpt judges "M.K."
// files so, and klisje_paa_klisje.mod (F20 and F30: 29 minutes instead of 10:36) shows why.
constexpr std::uint8_t kSlowTempoBelow = 100;
constexpr std::int64_t kLongestTempoSongNs = 10 * 60 * 1'000'000'000LL;

// Whether the song looks written for 50 ticks a second by its patterns: an "M.K." file with a
// slow tempo command somewhere and no row that sets both a speed and a tempo (a row written for
// a tracker that has both).
bool PatternsLookWrittenForFixedTicks() {
  if (std::string_view(module.signature.data(), module.signature.size()) != "M.K.") return false;
  bool slowTempo = false;
  const int patterns = std::min<int>(module.patternCount, kRows);
  for (int pattern = 0; pattern < patterns; ++pattern) {
    for (int row = 0; row < kRows; ++row) {
      bool speedHere = false;
      bool tempoHere = false;
      for (int channel = 0; channel < 4; ++channel) {
        const PatternCell cell =
            ReadCell(CellOffset(static_cast<std::uint8_t>(pattern), row, channel));
        if (cell.command != 0xF) continue;
        speedHere = speedHere || cell.parameter < kLowestTempo;
        tempoHere = tempoHere || cell.parameter >= kLowestTempo;
        slowTempo =
            slowTempo || (cell.parameter >= kLowestTempo && cell.parameter < kSlowTempoBelow);
      }
      if (speedHere && tempoHere) return false;
    }
  }
  return slowTempo;
}

// The states in which the rows of one visit of a position began. Within a visit the next
// position and the pending start row stay as they were until a jump or break ends the pattern,
// so row, loop row, loop count and speed tell the states apart.
class VisitMemory {
 public:
  VisitMemory() : bits_(kStates / 64) {}

  // Records the state; true when this visit had already begun a row in it.
  bool Seen(int row, int loopRow, int loopCount, int speed) {
    const std::uint32_t key =
        static_cast<std::uint32_t>(((row * kRows + loopRow) * 16 + loopCount) * 32 + speed);
    std::uint64_t& word = bits_[key / 64];
    const std::uint64_t bit = std::uint64_t{1} << (key % 64);
    if ((word & bit) != 0) return true;
    if (word == 0) touched_.push_back(key / 64);
    word |= bit;
    return false;
  }

  void Forget() {
    for (std::uint32_t index : touched_) bits_[index] = 0;
    touched_.clear();
  }

 private:
  static constexpr std::uint32_t kStates = kRows * kRows * 16 * 32;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> touched_;
};

}  // namespace

void ScanSong() {
  if (module.songLength > kMaxPositions) module.songLength = kMaxPositions;
  orderStartTicks.fill(0);
  orderStartNs.fill(0);

  // The running totals wrap like the registers they are; kept unsigned so that they may. The
  // time follows the ticks step for step, each tick at the tempo of its row.
  std::uint32_t total = 0;
  std::uint64_t time = 0;
  std::uint8_t speed = 6;
  std::uint8_t tempo = kStartTempo;
  tempoTiming = settings.tempoCommands != 0;
  std::array<bool, kMaxPositions> scanned{};
  int pendingStartRow = -1;
  std::uint8_t loopStartRow = 0;
  std::uint8_t loopCount = 0;
  VisitMemory visit;
  bool scanEnded = false;

  unsigned position = 0;
  while (!scanEnded && position < module.songLength) {
    orderStartTicks[position] = static_cast<std::int32_t>(total);
    orderStartNs[position] = static_cast<std::int64_t>(time);
    scanned[position] = true;
    const std::uint8_t pattern = module.orderTable[position];
    int row = pendingStartRow >= 0 ? pendingStartRow : 0;
    pendingStartRow = -1;
    unsigned next = position + 1;
    visit.Forget();

    while (row < kRows) {
      // Two pattern loops without a loop start between them can go back and forth for ever.
      if (visit.Seen(row, loopStartRow, loopCount, speed)) break;
      bool jumped = false;
      bool lastRow = false;
      bool goBack = false;
      std::uint8_t delay = 0;
      for (int channel = 0; channel < 4; ++channel) {
        const PatternCell cell = ReadCell(CellOffset(pattern, row, channel));
        const std::uint8_t xx = cell.parameter;
        const std::uint8_t y = xx & 0x0F;
        switch (cell.command) {
          case 0xB:
            if (jumped) break;
            jumped = lastRow = true;
            next = xx;
            if (xx < kMaxPositions && scanned[xx]) {
              module.songLength = static_cast<std::uint8_t>(position + 1);
              total += 2u * speed;
              total = 0u - total;
              time += 2u * speed * TickNs(tempo);
              time = 0u - time;
              scanEnded = true;
            }
            if (xx >= module.songLength) scanEnded = true;
            break;
          case 0xD:
            if (jumped) break;
            jumped = lastRow = true;
            pendingStartRow = xx > 63 ? 0 : xx;
            break;
          case 0xF:
            if (xx >= 1 && xx < kLowestTempo) speed = xx;
            if (xx >= kLowestTempo && tempoTiming) tempo = xx;
            break;
          case 0xE:
            if (xx >> 4 == 0x6) {
              if (y == 0) {
                loopStartRow = static_cast<std::uint8_t>(row);
              } else if (loopCount == 0) {
                loopCount = y;
                goBack = true;
              } else {
                --loopCount;
                goBack = loopCount != 0;
              }
            } else if (xx >> 4 == 0xE) {
              delay = y;
            }
            break;
          default:
            break;
        }
      }
      total += std::uint32_t{delay} * speed;
      total += speed;
      time += (std::uint64_t{delay} + 1) * speed * TickNs(tempo);
      // A jump or break ends the pattern even where a loop would go back.
      if (scanEnded || lastRow) break;
      row = goBack ? loopStartRow : row + 1;
    }
    position = next;
  }
  orderStartTicks[module.songLength] = static_cast<std::int32_t>(total);
  orderStartNs[module.songLength] = static_cast<std::int64_t>(time);

  const std::int64_t withTempo = std::llabs(orderStartNs[module.songLength]);
  const std::int64_t withoutTempo =
      std::llabs(std::int64_t{orderStartTicks[module.songLength]}) * TickNs(kStartTempo);
  if (tempoTiming && withTempo >= kLongestTempoSongNs && withoutTempo < withTempo &&
      PatternsLookWrittenForFixedTicks()) {
    tempoTiming = false;
    for (std::size_t i = 0; i < orderStartNs.size(); ++i) {
      orderStartNs[i] = std::int64_t{orderStartTicks[i]} * TickNs(kStartTempo);
    }
  }
}
