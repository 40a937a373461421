#pragma once

// A song built in memory, cell by cell, installed as the loaded module, and helpers to play it
// tick by tick and to read what the sequencer did.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"

namespace testing_support {

struct Note {
  int sample = 0;
  int period = 0;
  int command = 0;
  int parameter = 0;
};

// The rows as they began: "order:row" for a row fetched, "held" for the repetition of a row
// that a pattern delay holds, "end" when the song ended.
using RowsHeard = std::vector<std::string>;

// A note placed in the song.
struct Placed {
  int pattern = 0;
  int row = 0;
  int channel = 0;
  Note note;
};

class SongFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // The order list; the song is as long as it is. Pattern data for every entry (through the
  // 64-pattern window) is allocated empty.
  void Orders(const std::vector<int>& orders);
  void Put(int pattern, int row, int channel, Note note);
  void Put(const std::vector<Placed>& notes);
  // Sample data are `length` bytes counting up from 1, so that changed bytes show.
  void AddSample(int number, int length, int volume, int finetune = 0, int loopStart = 0,
                 int loopEnd = 0);
  std::vector<std::uint8_t>& SampleBytes(int number) { return sampleBytes_[number - 1]; }

  // ResetSequencer, as the driver's start does, with `playing` set.
  void Start();
  void Ticks(int count);
  // Ticks until `rows` rows have begun (held rows count); each row as it was fetched. Checks
  // that each comes from its order position's pattern.
  RowsHeard PlayRows(int rows);
  // One line per tick and channel: tick, order, row fetched next, period, step, volume, position.
  std::string Trace(int ticks, const std::vector<int>& channels = {0});

 private:
  std::vector<std::uint8_t> patternBytes_;
  std::array<std::vector<std::uint8_t>, 31> sampleBytes_;
  int ticksPlayed_ = 0;
};

}  // namespace testing_support
