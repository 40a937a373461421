/*
 * Builds a song in the global module and plays it by calling the sequencer directly. Orders sizes
 * and clears the pattern buffer, so it comes before Put, which packs cells into it; AddSample
 * fills sample slots, and Start then resets the sequencer. PlayRows and Trace advance through
 * Ticks and read the global sequencer state around it. The module merely points into the fixture's
 * vectors, which own the bytes.
 */
#include "engine/song_fixture.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

void SongFixture::SetUp() {
  module = Module{};
  settings = Settings{};
  InitSequencer();
  for (auto& bytes : sampleBytes_) bytes.clear();
  patternBytes_.clear();
  ticksPlayed_ = 0;
}

void SongFixture::TearDown() {
  // The buffers belong to the fixture, not to the memory pool.
  module = Module{};
  InitSequencer();
}

void SongFixture::Orders(const std::vector<int>& orders) {
  module.songLength = static_cast<std::uint8_t>(orders.size());
  int highest = 0;
  for (std::size_t i = 0; i < orders.size() && i < module.orderTable.size(); ++i) {
    module.orderTable[i] = static_cast<std::uint8_t>(orders[i]);
    highest = std::max(highest, orders[i]);
  }
  module.patternCount = static_cast<std::uint8_t>(highest + 1);
  // One 1,024-byte pattern for each number up to the highest, at most 64: orders {0, 1} take 2,048
  // bytes, {64, 70} the full 65,536. An empty list still gets one pattern.
  patternBytes_.assign(std::min(highest % 256 + 1, 64) * std::size_t{1024}, 0);
  module.patternData = patternBytes_.data();
  module.patternDataBytes = patternBytes_.size();
}

void SongFixture::Put(int pattern, int row, int channel, Note note) {
  const std::size_t offset = CellOffset(static_cast<std::uint8_t>(pattern), row, channel);
  // A failure returns from Put alone, before the write outside the buffer; the calling test goes
  // on.
  ASSERT_LE(offset + 4, patternBytes_.size());
  std::uint8_t* cell = patternBytes_.data() + offset;
  // The sample number is split: its high bit shares byte 0 with the top of the period, its low
  // four bits share byte 2 with the command. Sample 31, period 4095, command 0xC, parameter 0x40
  // become 1F FF FC 40.
  cell[0] = static_cast<std::uint8_t>((note.sample & 0x10) | ((note.period >> 8) & 0x0F));
  cell[1] = static_cast<std::uint8_t>(note.period & 0xFF);
  cell[2] = static_cast<std::uint8_t>((note.sample & 0x0F) << 4 | (note.command & 0x0F));
  cell[3] = static_cast<std::uint8_t>(note.parameter);
}

void SongFixture::Put(const std::vector<Placed>& notes) {
  for (const Placed& placed : notes) Put(placed.pattern, placed.row, placed.channel, placed.note);
}

void SongFixture::AddSample(int number, int length, int volume, int finetune, int loopStart,
                            int loopEnd) {
  SampleHeader& header = module.samples[number - 1];
  header.length = static_cast<std::uint16_t>(length);
  header.volume = static_cast<std::uint8_t>(volume);
  header.finetune = static_cast<std::uint8_t>(finetune);
  header.loopStart = static_cast<std::uint16_t>(loopStart);
  header.loopEnd = static_cast<std::uint16_t>(loopEnd);
  auto& bytes = sampleBytes_[number - 1];
  bytes.resize(length);
  for (int i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  module.sampleData[number - 1] = length > 0 ? bytes.data() : nullptr;
  module.sampleCount = 31;
}

void SongFixture::Start() {
  ResetSequencer();
  playing = true;
  ticksPlayed_ = 0;
}

void SongFixture::Ticks(int count) {
  for (int i = 0; i < count; ++i) {
    SequencerTick();
    ++ticksPlayed_;
  }
}

RowsHeard SongFixture::PlayRows(int rows) {
  RowsHeard heard;
  // Enough ticks for any row of the fixtures: speed 31 held by a pattern delay of 15.
  for (int guard = 0; static_cast<int>(heard.size()) < rows && guard < 100000; ++guard) {
    // Read before the tick, because the tick that begins a row also advances the position. A row
    // is 16 bytes and a pattern 64 rows, so rowPosition 6,224 is pattern 6, row 5.
    const std::uint8_t order = sequencer.orderPosition;
    const int row = (sequencer.rowPosition / 16) % 64;
    const int pattern = sequencer.rowPosition / 1024;
    const bool holding = sequencer.patternDelay != 0;
    Ticks(1);
    // The tick that begins a row leaves tickCounter reloaded to speed; the ticks between record
    // nothing.
    if (sequencer.tickCounter != sequencer.speed) continue;
    if (holding) {
      heard.push_back("held");
    } else {
      heard.push_back(std::to_string(order) + ":" + std::to_string(row));
      // Every row comes from the pattern of its own order position.
      EXPECT_EQ(pattern, module.orderTable[order % 128] % 64) << "at " << heard.back();
    }
    if (sequencer.songEnded != 0) {
      // Follows the row whose advance ended the song, so the list can be one longer than asked.
      heard.push_back("end");
      break;
    }
  }
  return heard;
}

std::string SongFixture::Trace(int ticks, const std::vector<int>& channels) {
  std::string trace;
  for (int i = 0; i < ticks; ++i) {
    Ticks(1);
    const SongPositionValues place = SongPosition();
    for (int channel : channels) {
      const Voice& voice = voices[channel];
      char line[96];
      std::snprintf(line, sizeof line, "t%d o%d r%d c%d period %d step %d vol %d pos %d\n",
                    ticksPlayed_, place.order, place.row, channel + 1, voice.period, voice.step,
                    voice.volume, voice.position);
      trace += line;
    }
  }
  return trace;
}

}  // namespace testing_support
